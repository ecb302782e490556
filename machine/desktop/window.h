// The desktop window that shows the emulated screen. display.cpp opens it, hands it every
// finished frame and closes it; input.cpp passes on the window system's events about it and
// asks where the pointer is on the screen. It calls neither of them.
#pragma once
#include <SDL.h>
#include <cstdint>
#include <string>

#include "machine/desktop/layout.h"

namespace desktop {

// Opens the window over the whole desktop. False, with the reason in why, when no display
// can be had.
bool open_window(std::string& why);
bool window_open();
// Takes the window down and gives the desktop back; nothing when no window is open.
void close_window();

// Shows a frame: 64,000 palette indices and the DAC's 256 entries as ARGB pixels. Nothing is
// drawn while the window is minimised or hidden. False, with the reason in why, when the
// display is lost.
bool present(const uint8_t* indices, const uint32_t* palette, std::string& why);
// The last present ended after the retrace it was meant for.
void present_ran_late();

// What the window system says about the window, as input.cpp receives it. These change the
// window and its layout; what they leave to draw is drawn by the next present.
void window_event(const SDL_WindowEvent& event);
void renderer_reset(bool device_lost);
void toggle_full_screen();

// Where the pointer was, in window coordinates, when the window opened.
struct PointerStart {
    bool known = false;
    int x = 0;
    int y = 0;
};
PointerStart pointer_start();
// Mouse driver units for a pointer at window coordinates (x, y).
MouseUnits pointer_units(int x, int y);

} // namespace desktop
