// Palette-index images as ripple-tool writes them: frames and pictures, optionally enlarged
// and shown with the display's tall pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "effect/effect.h"
// Palettes are written at the levels the display shows (dac_level), which are exactly the
// levels the quantiser picked.
#include "machine/hosted/dac.h"
#include "tool/output_file.h"

constexpr size_t picture_file_bytes = frame_bytes + palette_bytes;
constexpr int max_output_scale = 8;

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width x height indices, row by row from the top
    std::vector<uint8_t> palette; // 256 x (red, green, blue), 8-bit levels
};

// How a 320 x 200 frame is laid out in an output file.
struct OutputShape {
    int scale = 1;       // every pixel becomes scale x scale
    bool aspect = false; // rows 1.2 times as tall, as on a 4:3 display (exact at scale 5)
};

int output_width(const OutputShape& shape);
int output_height(const OutputShape& shape);

// The frame (64,000 indices) laid out as shape asks; palette6 is 768 DAC values.
IndexedImage shape_frame(const uint8_t* frame, const uint8_t* palette6, const OutputShape& shape);

// PNG with a palette, written to a planned output. False with error set to the reason.
bool write_png(const OutputTarget& target, const IndexedImage& image, std::string& error);
// The most bytes encode_png() gives for a width x height image: the pixels, a filter byte a
// row, deflate's worst case over them, and the chunks around them.
uint64_t png_size_bound(int width, int height);
// The PNG bytes themselves.
bool encode_png(const IndexedImage& image, std::vector<uint8_t>& png, std::string& error);
