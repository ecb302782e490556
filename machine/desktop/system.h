// What the desktop machine needs from the system it runs on, beyond SDL: system_posix.cpp
// or system_windows.cpp.
#pragma once
#include <ctime>

namespace desktop {

// Returns when CLOCK_MONOTONIC has reached that time.
void sleep_until(const timespec& when);
// The text's bytes to standard output, where the process has one.
void write_standard_output(const char* text);
// Whether a message to standard output is also shown in a message box.
bool message_box_wanted();
// Stop requests from outside (signals, a console's Ctrl-C) end the run as Esc does.
void install_stop_signals();
bool stop_requested();

} // namespace desktop
