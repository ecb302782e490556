// The mode 13h screen as the program sees it: video memory, the DAC and the virtual
// retrace; window.cpp shows it.
#include <cstring>
#include <ctime>

#include "effect/effect.h"
#include "machine/desktop/desktop.h"
#include "machine/desktop/retrace_clock.h"
#include "machine/desktop/rgb.h"
#include "machine/desktop/vga_palette.h"
#include "machine/machine.h"

namespace {

constexpr uint16_t mode_13h = 0x13;

bool screen_changed = true; // video memory or DAC changed since the last present
alignas(64) uint8_t video_memory[65536];
uint32_t dac[256];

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
    for (int i = 0; i < 256; i++)
        dac[i] = dac_entry_to_argb(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
    screen_changed = true;
}

} // namespace

namespace desktop {

uint8_t* video_memory_for_writing() {
    screen_changed = true;
    return video_memory;
}

const uint8_t* screen_indices() {
    return video_memory;
}

const uint32_t* screen_palette() {
    return dac;
}

void mark_screen_changed() {
    screen_changed = true;
}

} // namespace desktop

void set_video_mode(uint16_t mode) {
    if ((mode & 0xFF) != mode_13h) {
        desktop::close_display();
        return;
    }
    std::memset(video_memory, 0, sizeof video_memory);
    uint8_t standard[palette_bytes];
    standard_vga_palette(standard);
    load_dac(standard);
    if (!desktop::display_open())
        desktop::open_window();
    clock_gettime(CLOCK_MONOTONIC, &clock_start);
    if (desktop::present_screen()) // the cleared screen, until the first frame
        screen_changed = false;
}

void upload_palette() {
    load_dac(palette_buffer);
}

void wait_retrace() {
    if (screen_changed && desktop::display_open()) {
        const int64_t deadline =
            retrace_tick_time(next_retrace_tick(nanoseconds_since(clock_start)));
        if (desktop::present_screen())
            screen_changed = false;
        if (nanoseconds_since(clock_start) > deadline)
            desktop::present_ran_late();
    }
    sleep_until_tick(next_retrace_tick(nanoseconds_since(clock_start)));
}
