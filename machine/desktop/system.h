// What the desktop machine needs from the system it runs on, beyond SDL: system_posix.cpp
// or system_windows.cpp.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace desktop {

// The files of the system, as DOS opens, reads and closes them (picture_file.cpp serves the
// program's picture file through these).
bool open_read_write(const char* name, uint16_t* handle);
void read_file(uint16_t handle, uint8_t* destination, uint16_t count);
void close_file(uint16_t handle);

// The program's arguments in UTF-8, its name first.
std::vector<std::string> command_line(int argc, char** argv);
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
