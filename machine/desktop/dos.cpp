// The DOS services on the desktop: memory blocks, messages, exit. The picture file and the
// bytes of standard output are the system's (system_posix.cpp, system_windows.cpp).
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

void dos_write_stdout(const char* text) {
    desktop::write_standard_output(text);
    if (!desktop::message_box_wanted())
        return;
    // The box shows one line; it fails quietly where there is no display to show it on.
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "ripple", line.c_str(), nullptr);
}

void dos_exit(uint8_t status) {
    desktop::close_display();
    desktop::free_all_blocks();
    std::fflush(stdout);
    std::exit(status);
}
