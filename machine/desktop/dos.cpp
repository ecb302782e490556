// The DOS services on the desktop: memory, messages, exit. The picture file and the bytes of
// standard output are the system's (system_posix.cpp, system_windows.cpp).
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine/desktop/capture.h"
#include "machine/desktop/display.h"
#include "machine/desktop/system.h"
#include "machine/desktop/window.h"
#include "machine/hosted/blocks.h"
#include "machine/machine.h"

namespace {

hosted::BlockTable blocks;

} // namespace

uint8_t* segment_memory(uint16_t segment) {
    return segment == video_segment ? desktop::video_memory() : blocks.memory(segment);
}

uint16_t dos_allocate(uint16_t paragraphs) {
    return blocks.allocate(paragraphs);
}

void dos_free(uint16_t segment) {
    blocks.free(segment);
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

// As DOS does when a process ends, every block still held is given back; saving what was
// asked for ends first.
void dos_exit(uint8_t status) {
    desktop::end_capture();
    desktop::close_window();
    blocks.free_all();
    std::fflush(stdout);
    std::exit(status);
}
