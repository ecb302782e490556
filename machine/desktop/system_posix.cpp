// What the desktop machine needs from a POSIX system: the picture file, standard output and
// the stop signals.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "machine/desktop/system.h"

namespace {

volatile std::sig_atomic_t stop_signal_seen = 0;

extern "C" void on_stop_signal(int) {
    stop_signal_seen = 1;
}

} // namespace

// Opens only what DOS could open read-write: a regular file with read and write permission.
// Root passes every permission check on Linux, so the file's mode bits are looked at too: a
// file nobody may write is refused as DOS refuses a read-only file. The open does not wait
// (a FIFO would block until a writer came) and a non-regular file is refused before any read.
bool desktop::open_read_write(const char* name, uint16_t* handle) {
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

void desktop::read_file(uint16_t handle, uint8_t* destination, uint16_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = read(handle, destination + done, count - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n == 0 || errno != EINTR)
            break;
    }
}

void desktop::close_file(uint16_t handle) {
    close(handle);
}

namespace desktop {

std::vector<std::string> command_line(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void sleep_until(const timespec& when) {
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
    }
}

void write_standard_output(const char* text) {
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

// Set by the menu's launcher, whose standard output nobody reads.
bool message_box_wanted() {
    const char* wanted = std::getenv("RIPPLE_MESSAGE_BOX");
    return wanted && std::strcmp(wanted, "1") == 0;
}

void install_stop_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

bool stop_requested() {
    return stop_signal_seen != 0;
}

} // namespace desktop
