// Fitting an image to the 320 x 200 screen of a 4:3 display, and resampling it there.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

enum class Fit {
    cover,   // fill the screen, crop what overflows, centred
    contain, // the whole image, centred, the rest palette index 0 (black)
    stretch, // the whole image on the whole screen, whatever its shape
};

// Where the image lands on the 320 x 200 screen, and which part of it: source_* in image
// pixels (fractional at a crop), screen_* in whole screen pixels.
struct Placement {
    double source_x, source_y, source_width, source_height;
    int screen_x, screen_y, screen_width, screen_height;
};
Placement place_image(int width, int height, Fit fit);

// The scaling step alone: rgba (width x height pixels of 4 bytes, straight alpha, rows
// pitch bytes apart) to 320 x 200 x 4 bytes on black, area-averaged where it shrinks,
// interpolated where it enlarges.
std::vector<uint8_t> scale_to_screen(const uint8_t* rgba, int width, int height, size_t pitch,
                                     const Placement& placement);
