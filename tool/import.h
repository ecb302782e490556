// An image file (PNG, JPEG, GIF, BMP, ... as SDL2_image reads them) to a picture file:
// decoded, scaled to 320 x 200 for a 4:3 display, quantised to 256 colours of 6-bit DAC
// values. No process exit and no output file here: tests and fuzz targets call it directly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class Fit {
    cover,   // fill the screen, crop what overflows, centred
    contain, // the whole image, centred, the rest palette index 0 (black)
    stretch, // the whole image on the whole screen, whatever its shape
};

// Images with more pixels than this are refused before they are decoded.
constexpr size_t default_max_image_pixels = 100'000'000;

// Where the image lands on the 320 x 200 screen, and which part of it: source_* in image
// pixels (fractional at a crop), screen_* in whole screen pixels.
struct Placement {
    double source_x, source_y, source_width, source_height;
    int screen_x, screen_y, screen_width, screen_height;
};
Placement place_image(int width, int height, Fit fit);

// data/size: the encoded image. On success picture_file holds the 64,768 bytes; else false
// with error set to a one-line reason ("not an image: ...", "too large to decode ...").
bool import_image(const void* data, size_t size, Fit fit, bool dither,
                  std::vector<uint8_t>& picture_file, std::string& error,
                  size_t max_pixels = default_max_image_pixels);

// The scaling step alone: rgba (width x height pixels of 4 bytes, straight alpha, rows
// pitch bytes apart) to 320 x 200 x 4 bytes on black, area-averaged where it shrinks,
// interpolated where it enlarges.
std::vector<uint8_t> scale_to_screen(const uint8_t* rgba, int width, int height, size_t pitch,
                                     const Placement& placement);
