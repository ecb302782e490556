#include "machine/hosted/vga_palette.h"

namespace {

// 0..15: the sixteen text colours.
constexpr uint8_t text_colours[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                         {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                         {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                         {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

// 16..31: a grey ramp.
constexpr uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// 32..247: nine rings of 24 hues: three brightnesses, each in three saturations. Each ring
// is built from five levels, lowest (the admixture of white) to full.
constexpr uint8_t ring_levels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};

// Around the ring from blue over magenta, red, yellow, green and cyan back towards blue:
// which level each of red, green and blue takes at each of the 24 steps.
constexpr uint8_t hue_steps[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};

} // namespace

void standard_vga_palette(uint8_t out[768]) {
    int entry = 0;
    auto put = [&](uint8_t r, uint8_t g, uint8_t b) {
        out[entry * 3] = r;
        out[entry * 3 + 1] = g;
        out[entry * 3 + 2] = b;
        entry++;
    };
    for (const auto& c : text_colours)
        put(c[0], c[1], c[2]);
    for (uint8_t g : greys)
        put(g, g, g);
    for (const auto& levels : ring_levels)
        for (const auto& step : hue_steps)
            put(levels[step[0]], levels[step[1]], levels[step[2]]);
    while (entry < 256) // 248..255 are black
        put(0, 0, 0);
}
