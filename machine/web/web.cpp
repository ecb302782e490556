// The browser machine. Video memory, the DAC, the keyboard port and the DOS blocks live here
// in the wasm instance; the page (page/*.js) owns the canvas, the text screen, the pointer,
// the keyboard's events and the animation-frame clock, and is reached through the small EM_JS
// bridge below.
#include <emscripten.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "app/program.h"
#include "effect/effect.h"
#include "machine/hosted/blocks.h"
#include "machine/hosted/dac.h"
#include "machine/hosted/key_port.h"
#include "machine/hosted/vga_palette.h"
#include "machine/machine.h"
#include "machine/web/rgba.h"

// clang-format off
// Shows the canvas for mode 13h, an empty text screen for anything else.
EM_JS(void, web_set_mode, (int mode), { Module.machine.set_mode(mode); });
// Gives the 320 x 200 RGBA frame to the next animation frame and resumes at the next tick of
// the virtual retrace clock (at once when that tick has already passed).
EM_JS(void, web_wait_retrace, (const uint8_t* rgba), {
    return Asyncify.handleSleep(function(wake_up) {
        Module.machine.wait_retrace(function() { return HEAPU8.subarray(rgba, rgba + 256000); },
                                    wake_up);
    });
});
// The next byte the keyboard delivered since the last call, or -1 when there is none.
EM_JS(int, web_take_key_byte, (), { return Module.machine.take_key_byte(); });
EM_JS(int, web_mouse_x, (), { return Module.machine.input.mouse_x; });
EM_JS(int, web_mouse_y, (), { return Module.machine.input.mouse_y; });
EM_JS(void, web_write_text, (const char* text), { Module.machine.write_text(UTF8ToString(text)); });
EM_JS(void, web_report_exit, (int status), { Module.machine.report_exit(status); });
// 1 when the page has a new picture file for the run, copied to file (64,768 bytes); else 0.
EM_JS(int, web_take_picture, (uint8_t* file), {
    return Module.machine.take_picture(function(bytes) { HEAPU8.set(bytes, file); }) ? 1 : 0;
});
// clang-format on

namespace {

constexpr uint16_t mode_13h = 0x13;

hosted::BlockTable blocks;
hosted::KeyPort key_port;

uint8_t video_memory[65536];

// The DAC as the canvas shows it: one RGBA word per entry, in memory order r, g, b, a.
uint32_t dac_rgba[256];
uint32_t frame_rgba[frame_bytes];

void load_dac(const uint8_t* rgb) {
    for (int i = 0; i < 256; i++)
        dac_rgba[i] = uint32_t{dac_level(rgb[i * 3])} | uint32_t{dac_level(rgb[i * 3 + 1])} << 8 |
                      uint32_t{dac_level(rgb[i * 3 + 2])} << 16 | 0xFF000000u;
}

// An image dropped on the page during the run: its picture and palette replace the run's
// between two frames, so the next frame is drawn from it and shown in its colours.
void take_new_picture() {
    static uint8_t file[frame_bytes + palette_bytes];
    if (picture_block_segment == 0 || !web_take_picture(file))
        return;
    std::memcpy(segment_memory(picture_block_segment), file, frame_bytes);
    std::memcpy(palette_buffer, file + frame_bytes, palette_bytes);
    load_dac(palette_buffer);
}

void wait_for_retrace_and_show() {
    indices_to_rgba(video_memory, dac_rgba, frame_rgba);
    web_wait_retrace(reinterpret_cast<const uint8_t*>(frame_rgba));
    take_new_picture();
}

} // namespace

void set_video_mode(uint16_t mode) {
    std::memset(video_memory, 0, sizeof video_memory);
    if (mode == mode_13h) {
        uint8_t standard[palette_bytes];
        standard_vga_palette(standard);
        load_dac(standard);
    }
    web_set_mode(mode);
}

void wait_retrace() {
    wait_for_retrace_and_show();
}

void upload_palette() {
    wait_for_retrace_and_show();
    load_dac(palette_buffer);
}

uint8_t read_key_port() {
    for (int byte; (byte = web_take_key_byte()) >= 0;)
        key_port.deliver(static_cast<uint8_t>(byte));
    return key_port.poll();
}

void read_mouse() {
    mouse_x = static_cast<uint16_t>(web_mouse_x());
    mouse_y = static_cast<uint16_t>(web_mouse_y());
}

uint8_t* segment_memory(uint16_t segment) {
    return segment == video_segment ? video_memory : blocks.memory(segment);
}

uint16_t dos_allocate(uint16_t paragraphs) {
    return blocks.allocate(paragraphs);
}

void dos_free(uint16_t segment) {
    blocks.free(segment);
}

// The page writes piccy.raw into the in-memory file system before main runs.
bool dos_open_read_write(const char* name, uint16_t* handle) {
    const int fd = open(name, O_RDWR);
    if (fd < 0)
        return false;
    if (fd > 0xFFFF) {
        close(fd);
        return false;
    }
    *handle = static_cast<uint16_t>(fd);
    return true;
}

void dos_read(uint16_t handle, uint8_t* destination, uint16_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = read(handle, destination + done, count - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
}

void dos_close(uint16_t handle) {
    close(handle);
}

void dos_write_stdout(const char* text) {
    web_write_text(text);
}

void dos_exit(uint8_t status) {
    blocks.free_all();
    web_report_exit(status);
    std::exit(status);
}

int main() {
    ripple_main();
}
