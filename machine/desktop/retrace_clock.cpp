#include "machine/desktop/retrace_clock.h"

namespace {
constexpr int64_t ticks_per_cycle = 125875;
constexpr int64_t cycle_ns = 1796'000'000'000; // 125,875 ticks take exactly 1,796 s
} // namespace

int64_t retrace_tick_time(int64_t tick) {
    // Split so that the product stays far from overflow however long the run.
    return tick / ticks_per_cycle * cycle_ns + tick % ticks_per_cycle * cycle_ns / ticks_per_cycle;
}

int64_t next_retrace_tick(int64_t elapsed) {
    if (elapsed < 0)
        return 0;
    int64_t tick = static_cast<int64_t>(static_cast<double>(elapsed) * ticks_per_cycle /
                                        static_cast<double>(cycle_ns));
    while (tick > 0 && retrace_tick_time(tick) > elapsed)
        tick--;
    while (retrace_tick_time(tick + 1) <= elapsed)
        tick++;
    return tick + 1;
}
