// The mode 13h screen the program draws on: video memory, the DAC and the virtual retrace.
// At every retrace the frame in video memory goes to the window, whatever it holds: the
// program draws a new one every pass. Every frame shown also goes to the capture, which
// saves one when asked.
#include "machine/desktop/display.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "effect/effect.h"
#include "machine/desktop/capture.h"
#include "machine/desktop/retrace_clock.h"
#include "machine/desktop/rgb.h"
#include "machine/desktop/system.h"
#include "machine/desktop/window.h"
#include "machine/hosted/vga_palette.h"
#include "machine/machine.h"

namespace {

constexpr uint16_t mode_13h = 0x13;

alignas(64) uint8_t video[65536];
uint32_t dac[256];                 // as ARGB pixels
uint8_t dac_values[palette_bytes]; // the same, as the DAC holds them
bool palette_waiting = false;

timespec clock_start{};

int64_t nanoseconds_since(const timespec& start) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (static_cast<int64_t>(now.tv_sec) - start.tv_sec) * 1'000'000'000 +
           (now.tv_nsec - start.tv_nsec);
}

void sleep_until_tick(int64_t tick) {
    const int64_t at = retrace_tick_time(tick);
    timespec when = clock_start;
    when.tv_sec += static_cast<time_t>(at / 1'000'000'000);
    when.tv_nsec += static_cast<long>(at % 1'000'000'000);
    if (when.tv_nsec >= 1'000'000'000) {
        when.tv_sec++;
        when.tv_nsec -= 1'000'000'000;
    }
    desktop::sleep_until(when);
}

void load_dac(const uint8_t* rgb) {
    std::memcpy(dac_values, rgb, palette_bytes);
    for (int i = 0; i < 256; i++)
        dac[i] = dac_entry_to_argb(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
}

// The one way a run ends when there is no display to show it on, or no longer one.
[[noreturn]] void display_lost(const std::string& why) {
    std::fprintf(stderr, "ripple: %s\n", why.c_str());
    dos_exit(10);
}

void show_frame() {
    std::string why;
    if (!desktop::present(video, dac, why))
        display_lost(why);
    desktop::frame_shown(video, dac_values);
}

} // namespace

namespace desktop {

uint8_t* video_memory() {
    return video;
}

void upload_palette_after_this_frame() {
    palette_waiting = true;
}

} // namespace desktop

void set_video_mode(uint16_t mode) {
    if ((mode & 0xFF) != mode_13h) {
        desktop::close_window();
        return;
    }
    std::memset(video, 0, sizeof video);
    uint8_t standard[palette_bytes];
    standard_vga_palette(standard);
    load_dac(standard);
    std::string why;
    if (!desktop::window_open() && !desktop::open_window(why))
        display_lost(why);
    clock_gettime(CLOCK_MONOTONIC, &clock_start);
    show_frame(); // the cleared screen, until the first frame
}

void upload_palette() {
    load_dac(palette_buffer);
}

void wait_retrace() {
    if (desktop::window_open()) {
        const int64_t deadline =
            retrace_tick_time(next_retrace_tick(nanoseconds_since(clock_start)));
        show_frame();
        if (palette_waiting) {
            palette_waiting = false;
            upload_palette();
        }
        if (nanoseconds_since(clock_start) > deadline)
            desktop::present_ran_late();
    }
    sleep_until_tick(next_retrace_tick(nanoseconds_since(clock_start)));
}
