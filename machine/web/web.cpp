// The browser machine. Video memory, the DAC and the DOS blocks live here in the wasm
// instance; the page (page/*.js) owns the canvas, the text screen, the pointer, the keys and
// the animation-frame clock, and is reached through the small EM_JS bridge below.
#include <emscripten.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/program.h"
#include "effect/effect.h"
#include "machine/machine.h"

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
EM_JS(int, web_last_scan_code, (), { return Module.machine.input.scan_code; });
EM_JS(int, web_mouse_x, (), { return Module.machine.input.mouse_x; });
EM_JS(int, web_mouse_y, (), { return Module.machine.input.mouse_y; });
EM_JS(void, web_write_text, (const char* text), { Module.machine.write_text(UTF8ToString(text)); });
EM_JS(void, web_report_exit, (int status), { Module.machine.report_exit(status); });
// clang-format on

namespace {

constexpr uint16_t mode_13h = 0x13;

// DOS memory: up to nine 64 KiB blocks at segments 1000h to 9000h, as conventional memory
// would hold them. A block is 65,536 bytes so that any 16-bit offset stays inside it.
constexpr int block_slots = 9;
constexpr uint16_t first_block_segment = 0x1000;
uint8_t block_memory[block_slots][65536];
bool block_used[block_slots];

uint8_t video_memory[65536];

// The DAC as the canvas shows it: one RGBA word per entry, in memory order r, g, b, a.
uint32_t dac_rgba[256];
uint32_t frame_rgba[frame_bytes];

int block_slot(uint16_t segment) {
    if (segment < first_block_segment || segment % 0x1000 != 0)
        return -1;
    const int slot = segment / 0x1000 - 1;
    return slot < block_slots ? slot : -1;
}

// The DAC keeps 6 bits of each value; shown as 8 bits with the top bits repeated below.
uint32_t rgba_of(uint8_t red, uint8_t green, uint8_t blue) {
    auto widen = [](uint8_t v) -> uint32_t {
        v &= 0x3F;
        return static_cast<uint32_t>((v << 2) | (v >> 4));
    };
    return widen(red) | widen(green) << 8 | widen(blue) << 16 | 0xFF000000u;
}

// Twenty-four hues from blue through magenta, red, yellow, green and cyan back towards blue,
// four steps to a side, between the five levels of one brightness and saturation.
void load_hue_ring(int first, const uint8_t (&level)[5]) {
    // Per side, for red, green and blue: 0 stays low, 2 stays high, 1 rises, 3 falls.
    static const int sides[6][3] = {{1, 0, 2}, {2, 0, 3}, {2, 1, 0},
                                    {3, 2, 0}, {0, 2, 1}, {0, 3, 2}};
    for (int step = 0; step < 24; step++) {
        const int along = step % 4;
        const uint8_t value[4] = {level[0], level[along], level[4], level[4 - along]};
        const int* side = sides[step / 4];
        dac_rgba[first + step] = rgba_of(value[side[0]], value[side[1]], value[side[2]]);
    }
}

// The BIOS palette of mode 13h: the 16 text colours, 16 greys, nine hue rings (three
// brightnesses times three saturations), then 8 blacks.
void load_standard_palette() {
    static const uint8_t text_colours[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    static const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    static const uint8_t ring_levels[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    for (int i = 0; i < 16; i++)
        dac_rgba[i] = rgba_of(text_colours[i][0], text_colours[i][1], text_colours[i][2]);
    for (int i = 0; i < 16; i++)
        dac_rgba[16 + i] = rgba_of(greys[i], greys[i], greys[i]);
    for (int ring = 0; ring < 9; ring++)
        load_hue_ring(32 + ring * 24, ring_levels[ring]);
    for (int i = 248; i < 256; i++)
        dac_rgba[i] = rgba_of(0, 0, 0);
}

void wait_for_retrace_and_show() {
    for (int i = 0; i < frame_bytes; i++)
        frame_rgba[i] = dac_rgba[video_memory[i]];
    web_wait_retrace(reinterpret_cast<const uint8_t*>(frame_rgba));
}

} // namespace

void set_video_mode(uint16_t mode) {
    std::memset(video_memory, 0, sizeof video_memory);
    if (mode == mode_13h)
        load_standard_palette();
    web_set_mode(mode);
}

void wait_retrace() {
    wait_for_retrace_and_show();
}

void upload_palette() {
    wait_for_retrace_and_show();
    for (int entry = 0; entry < 256; entry++) {
        const uint8_t* c = palette_buffer + entry * 3;
        dac_rgba[entry] = rgba_of(c[0], c[1], c[2]);
    }
}

uint8_t read_key_port() {
    return static_cast<uint8_t>(web_last_scan_code());
}

void read_mouse() {
    mouse_x = static_cast<uint16_t>(web_mouse_x());
    mouse_y = static_cast<uint16_t>(web_mouse_y());
}

uint8_t* segment_memory(uint16_t segment) {
    if (segment == video_segment)
        return video_memory;
    const int slot = block_slot(segment);
    if (slot < 0 || !block_used[slot]) {
        std::fprintf(stderr, "browser machine: segment %04Xh is not a block\n", segment);
        std::abort();
    }
    return block_memory[slot];
}

uint16_t dos_allocate(uint16_t paragraphs) {
    if (paragraphs > 0x1000)
        return 0;
    for (int slot = 0; slot < block_slots; slot++) {
        if (!block_used[slot]) {
            block_used[slot] = true;
            std::memset(block_memory[slot], 0, sizeof block_memory[slot]);
            return static_cast<uint16_t>(first_block_segment * (slot + 1));
        }
    }
    return 0;
}

void dos_free(uint16_t segment) {
    const int slot = block_slot(segment);
    if (slot >= 0)
        block_used[slot] = false;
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
    web_report_exit(status);
    std::exit(status);
}

int main() {
    ripple_main();
}
