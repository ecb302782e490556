// The scene every benchmark of the pass times, natively (ripple-bench) and in the browser
// (machine/web/bench), so that their figures compare: a run of the demo in miniature, in
// which the mouse visits the centre, the corners, the edges and places off the screen while
// the phase moves on by 49 per frame, as in the program, over a picture with some
// smoothness, as a photograph has, rather than pure noise.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "effect/effect.h"

namespace bench_scene {

inline constexpr uint16_t mouse_path[][2] = {{320, 100}, {0, 0},        {639, 199}, {100, 30},
                                             {500, 170}, {320, 0},      {639, 100}, {0, 300},
                                             {200, 60},  {64000, 65000}};
inline constexpr int path_length = sizeof mouse_path / sizeof mouse_path[0];

using fill_kernel = void (*)(uint8_t*, const uint8_t*, uint16_t, uint16_t, uint16_t);
using render_kernel = void (*)(uint8_t*, const uint8_t*, const uint8_t*, const uint16_t*);

// The field of the pass numbered `frame` of that run.
inline void fill_pass(fill_kernel fill, uint8_t* field, int frame) {
    const auto* mouse = mouse_path[frame % path_length];
    fill(field, wave_table, mouse[0], mouse[1], static_cast<uint16_t>(65486 - 49 * frame));
}

// The tables, the picture (frame_bytes) and a palette of 256 opaque colours.
inline void make_scene(std::vector<uint8_t>& picture, std::vector<uint32_t>& palette) {
    build_wave_table();
    build_row_offsets();
    std::mt19937 random(7);
    picture.resize(frame_bytes);
    for (int i = 0; i < frame_bytes; i++)
        picture[i] = static_cast<uint8_t>((i % 320) / 3 + (i / 320) / 2 + random() % 8);
    palette.resize(256);
    for (uint32_t& entry : palette)
        entry = 0xFF000000u | (random() & 0xFFFFFF);
}

} // namespace bench_scene
