// The DOS services on a POSIX host: memory blocks, the picture file, standard output, exit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/desktop/desktop.h"
#include "machine/machine.h"

namespace {

// Every block is a whole 64 KiB, so that no 16-bit offset can reach outside it.
constexpr size_t block_bytes = 65536;
constexpr uint16_t largest_request = 4096; // paragraphs in 64 KiB

struct Block {
    uint16_t segment = 0;
    uint8_t* memory = nullptr;
};

// Handles 1000h, 2000h, ... F000h, leaving out A000h, the screen.
Block blocks[15];

uint16_t handle_for_slot(int slot) {
    return static_cast<uint16_t>((slot + 1) * 0x1000);
}

} // namespace

namespace desktop {

void free_all_blocks() {
    for (Block& block : blocks) {
        std::free(block.memory);
        block = Block{};
    }
}

} // namespace desktop

uint8_t* segment_memory(uint16_t segment) {
    if (segment == video_segment)
        return desktop::video_memory_for_writing();
    for (const Block& block : blocks)
        if (block.memory && block.segment == segment)
            return block.memory;
    std::fprintf(stderr, "ripple: segment %04Xh is not a block\n", segment);
    std::abort();
}

uint16_t dos_allocate(uint16_t paragraphs) {
    if (paragraphs == 0 || paragraphs > largest_request)
        return 0;
    for (int slot = 0; slot < 15; slot++) {
        const uint16_t segment = handle_for_slot(slot);
        if (segment == video_segment || blocks[slot].memory)
            continue;
        uint8_t* memory = static_cast<uint8_t*>(std::calloc(1, block_bytes));
        if (!memory)
            return 0;
        blocks[slot] = {segment, memory};
        return segment;
    }
    return 0;
}

void dos_free(uint16_t segment) {
    for (Block& block : blocks)
        if (block.memory && block.segment == segment) {
            std::free(block.memory);
            block = Block{};
        }
}

// Opens only what DOS could open read-write: a regular file with read and write permission.
// Root passes every permission check on Linux, so the file's mode bits are looked at too: a
// file nobody may write is refused as DOS refuses a read-only file. The open does not wait
// (a FIFO would block until a writer came) and a non-regular file is refused before any read.
bool dos_open_read_write(const char* name, uint16_t* handle) {
    const int fd = open(name, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    const mode_t anyone_read = S_IRUSR | S_IRGRP | S_IROTH;
    const mode_t anyone_write = S_IWUSR | S_IWGRP | S_IWOTH;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        (status.st_mode & anyone_read) == 0 || (status.st_mode & anyone_write) == 0 ||
        fd > 0xFFFF) {
        close(fd);
        return false;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    *handle = static_cast<uint16_t>(fd);
    return true;
}

void dos_read(uint16_t handle, uint8_t* destination, uint16_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = read(handle, destination + done, count - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n == 0 || errno != EINTR)
            break;
    }
}

void dos_close(uint16_t handle) {
    close(handle);
}

void dos_write_stdout(const char* text) {
    // A reader that went away must not end the process before its exit status is set.
    std::signal(SIGPIPE, SIG_IGN);
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = write(STDOUT_FILENO, text, left);
        if (n > 0) {
            text += n;
            left -= static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            break;
        }
    }
}

void dos_exit(uint8_t status) {
    desktop::close_display();
    desktop::free_all_blocks();
    std::fflush(stdout);
    std::exit(status);
}
