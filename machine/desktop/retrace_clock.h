// A virtual vertical retrace at the mode 13h refresh rate: the 25.175 MHz dot clock over
// 800 x 449 dots per frame, 70.086 Hz, so one tick every 1796/125875 s.
#pragma once
#include <cstdint>

// Nanoseconds from the clock's start to the start of tick n (tick 0 is the start), rounded down.
int64_t retrace_tick_time(int64_t tick);

// The first tick that starts strictly after elapsed nanoseconds: a call made exactly at the
// start of a tick waits for the next one.
int64_t next_retrace_tick(int64_t elapsed);
