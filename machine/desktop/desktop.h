// How the parts of the desktop machine reach each other. Only the desktop's own files
// include this; the program sees machine/machine.h alone.
#pragma once
#include <SDL.h>
#include <cstdint>
#include <ctime>

#include "machine/desktop/layout.h"

namespace desktop {

// display.cpp
// The 65,536 bytes behind segment A000h; handing them out marks the screen as changed.
uint8_t* video_memory_for_writing();
const uint8_t* screen_indices();  // the screen to show
const uint32_t* screen_palette(); // the DAC's 256 entries as ARGB pixels
void mark_screen_changed();       // to be presented at the next retrace

// window.cpp
bool display_open();
void open_window(); // ends the process with status 10 when no display can be had
// Draws the screen in the window; false when the window is not shown (minimised).
bool present_screen();
// The last present ended after the retrace it was for.
void present_ran_late();
void on_window_event(const SDL_WindowEvent& event);
void on_render_reset(bool device_lost);
void toggle_full_screen();
// Mouse driver units for a pointer at window coordinates (x, y).
MouseUnits pointer_units(int x, int y);
// Takes the window down and gives the desktop back; nothing when no window is open.
void close_display();

// input.cpp
// The pointer's place in window coordinates when the window opened.
void note_pointer_start(int x, int y);
// Reads every waiting window-system event and acts on it.
void pump_events();

// dos.cpp
void free_all_blocks();

// system_posix.cpp or system_windows.cpp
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
