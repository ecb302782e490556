// Where the 320 x 200 screen goes in the window: a 4:3 area (each pixel 1.2 times as tall as
// wide, as a VGA monitor showed mode 13h), as large as fits, centred, black bars around.
#pragma once
#include <cstdint>

struct ScreenArea {
    int x, y, width, height;
};

// The area inside an output of that many pixels.
ScreenArea screen_area(int output_width, int output_height);

// The smallest whole factor by which 320 x 200 covers the area in both directions, kept
// within the largest texture the renderer takes (0 for no limit); at least 1.
int upscale_factor(const ScreenArea& area, int max_texture_width, int max_texture_height);

struct MouseUnits {
    uint16_t x; // 0..639
    uint16_t y; // 0..199
};

// The mouse driver's position for a pointer at output pixel (px, py), clamped to the screen
// the way a DOS pointer cannot leave it.
MouseUnits mouse_units(double px, double py, const ScreenArea& area);
