// What the desktop machine needs from Windows: the picture file, standard output and the
// wait for the next retrace.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>

#include <cstring>
#include <ctime>

#include "machine/desktop/system.h"

// Opens only what DOS could open read-write: a regular file without the read-only attribute
// (which Windows itself refuses to open for writing, but wine run by root does not). Binary
// mode: the picture holds byte 1Ah, where a read in text mode would end.
bool desktop::open_read_write(const char* name, uint16_t* handle) {
    const int fd = _open(name, _O_RDWR | _O_BINARY | _O_NOINHERIT);
    if (fd < 0)
        return false;
    struct _stat64 status;
    if (_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG ||
        (status.st_mode & _S_IWRITE) == 0 || fd > 0xFFFF) {
        _close(fd);
        return false;
    }
    *handle = static_cast<uint16_t>(fd);
    return true;
}

void desktop::read_file(uint16_t handle, uint8_t* destination, uint16_t count) {
    unsigned done = 0;
    while (done < count) {
        const int n = _read(handle, destination + done, count - done);
        if (n <= 0)
            break;
        done += static_cast<unsigned>(n);
    }
}

void desktop::close_file(uint16_t handle) {
    _close(handle);
}

namespace desktop {

// The C runtime's argv is in the ANSI code page, which cannot name every file: the wide
// command line is converted instead (Explorer passes a dropped file's path there).
std::vector<std::string> command_line(int, char**) {
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; wide && i < count; i++) {
        const int bytes =
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(bytes > 0 ? bytes - 1 : 0, '\0');
        if (bytes > 1)
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), bytes, nullptr, nullptr);
        args.push_back(arg);
    }
    LocalFree(wide);
    return args;
}

// The threads library's clock_nanosleep knows only CLOCK_REALTIME, so the wait is made of
// Sleep calls, in the millisecond steps SDL sets the system's timer to; waking a little late
// does not add up, as each retrace has its own deadline.
void sleep_until(const timespec& when) {
    for (;;) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const int64_t left = (static_cast<int64_t>(when.tv_sec) - now.tv_sec) * 1'000'000'000 +
                             (when.tv_nsec - now.tv_nsec);
        if (left <= 0)
            return;
        Sleep(static_cast<DWORD>((left + 999'999) / 1'000'000));
    }
}

// Straight to the handle, as the bytes are: a program without a console has standard output
// only when it was given one (redirected, or inherited from its parent).
void write_standard_output(const char* text) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE)
        return;
    size_t left = std::strlen(text);
    while (left > 0) {
        DWORD written = 0;
        if (!WriteFile(out, text, static_cast<DWORD>(left), &written, nullptr) || written == 0)
            break;
        text += written;
        left -= written;
    }
}

// Started from Explorer, nobody sees standard output.
bool message_box_wanted() {
    return true;
}

// A program without a console gets no Ctrl-C and no console close; closing its window (or
// Windows asking it to) comes as a window-system event.
void install_stop_signals() {}

bool stop_requested() {
    return false;
}

} // namespace desktop
