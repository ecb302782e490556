// Decoded pixels to a picture file, the same steps on every platform: fitted to the 4:3
// screen, quantised to 256 colours of 6-bit DAC values. No decoder, no files, no platform
// code: each platform decodes with its own library and hands the pixels over.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/scale.h"

// What `ripple-tool import` does when given no option.
constexpr Fit default_fit = Fit::cover;
constexpr bool default_dither = true;

// rgba: width x height pixels of 4 bytes (red, green, blue, straight alpha), rows pitch bytes
// apart; transparent parts lie on black. On success picture_file holds the 64,768 bytes; else
// false with error set to a one-line reason.
bool picture_from_pixels(const uint8_t* rgba, int width, int height, size_t pitch, Fit fit,
                         bool dither, std::vector<uint8_t>& picture_file, std::string& error);
