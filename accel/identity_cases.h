// The cases on which the fast loops must give the plain loops' bytes, shared by the x86-64
// identity tests (identity_test.cpp) and the WebAssembly ones (wasm_identity_test.cpp).
#pragma once
#include <stdint.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "effect/effect.h"

namespace identity_cases {

// Mouse positions in driver units: the corners and edges of the screen, its centre, and
// positions far off it up to the largest 16-bit values.
inline std::vector<std::pair<uint16_t, uint16_t>> mouse_positions() {
    std::vector<std::pair<uint16_t, uint16_t>> positions = {
        {0, 0},         {639, 0},       {0, 199},     {639, 199},   {320, 100},   {321, 100},
        {322, 101},     {3, 5},         {636, 198},   {320, 0},     {0, 100},     {639, 100},
        {320, 199},     {640, 200},     {0, 300},     {700, 50},    {65535, 0},   {0, 65535},
        {65535, 65535}, {32768, 32768}, {65000, 120}, {100, 65400}, {1024, 2048}, {4096, 64},
    };
    std::mt19937 random(1234);
    for (int i = 0; i < 16; i++)
        positions.emplace_back(static_cast<uint16_t>(random()), static_cast<uint16_t>(random()));
    return positions;
}

// A picture that never holds 0, so that a byte from the zero tail cannot pass for one of it.
inline std::vector<uint8_t> picture_without_zeros(uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> picture(frame_bytes);
    for (uint8_t& byte : picture)
        byte = static_cast<uint8_t>(1 + random() % 255);
    return picture;
}

// Wave tables other than the program's cosine. The vector fields look heights up in tables
// split from the wave table they are given, which need the cosine's mirrored halves (and, for
// AVX2, no run of 16 heights spanning more than 15 levels); a table without them takes the
// plain loop. Every table must give the plain loop's bytes.
struct wave_case {
    std::string what;
    std::vector<uint8_t> wave;
};
inline std::vector<wave_case> other_wave_tables(const uint8_t* cosine) {
    std::vector<uint8_t> turned(256), nudged(cosine, cosine + 256), noise(256), square(256);
    std::mt19937 random(99);
    for (int i = 0; i < 256; i++) {
        turned[i] = cosine[(i + 37) & 255];
        noise[i] = static_cast<uint8_t>(random());
        square[i] = (i + 8) % 256 < 128 ? 255 : 0;
    }
    nudged[200] ^= 4; // one height one level off
    return {
        {"the cosine turned by 37 entries, which the tables hold", turned},
        {"the cosine with one height changed, no longer mirrored", nudged},
        {"noise", noise},
        {"a mirrored square wave whose edge falls inside a run of 16", square},
    };
}

// How often a frame's fetches leave the picture, to show that the cases are covered.
struct fetch_counts {
    long rows_above = 0;   // displaced row below 0
    long past_the_end = 0; // source offset 64,000 or more
};

inline fetch_counts count_fetches(const uint8_t* field) {
    fetch_counts counts;
    for (int y = 1; y < frame_height - 1; y++)
        for (int x = 1; x < frame_width - 1; x++) {
            const int p = y * frame_width + x;
            const int dy = static_cast<int8_t>(field[p - 320] - field[p + 320]);
            const int dx = static_cast<int8_t>(field[p + 1] - field[p - 1]);
            const int row = std::max(y + dy, 0);
            counts.rows_above += y + dy < 0;
            counts.past_the_end += static_cast<uint16_t>(row * 320 + x + dx) >= frame_bytes;
        }
    return counts;
}

// Pixels whose sources lie at the ends of the picture or past them, in the lanes of a block
// where the vector renderers handle them differently: sources 0 and 1 (the first word of the
// picture), 63,998 and 63,999 (its last word), 64,000 and on, and sources that wrap at 16 bits.
// The field is 0 but for the height above the pixel (dy) and the one right of it (dx).
struct end_case {
    const char* what;
    int x, y, dy, dx;
    int source; // (max(y + dy, 0) * 320 + x + dx) mod 65536, worked out by hand
};
inline const end_case end_cases[] = {
    {"source 0, first pixel of the first block", 1, 3, -3, -1, 0},
    {"source 0, second pixel of the first block, row clamped", 2, 3, -10, -2, 0},
    {"source 0, last pixels of the first block", 15, 100, -100, -15, 0},
    {"source 0, slope -128", 16, 100, -128, -16, 0},
    {"source 1, second pixel", 2, 3, -3, -1, 1},
    {"one before source 0 wraps to 65,535", 1, 3, -3, -2, 65535},
    {"one before source 0 wraps to 65,535, second pixel", 16, 50, -60, -17, 65535},
    {"source 63,998, last pixel of the last block", 318, 198, 1, 0, 63998},
    {"source 63,999, last pixel of the last block", 318, 198, 1, 1, 63999},
    {"source 63,999, one before the last", 317, 198, 1, 2, 63999},
    {"source 63,999, first pixel of the last block", 303, 198, 1, 16, 63999},
    {"source 63,999, second pixel of the last block", 304, 198, 1, 15, 63999},
    {"source 63,999 from a row below 128", 200, 150, 49, 119, 63999},
    {"source 64,000", 318, 198, 1, 2, 64000},
    {"source 64,000 from a row below 128", 250, 130, 69, 70, 64000},
    {"row 261 wraps to 18,184", 200, 198, 63, 0, 18184},
    {"row 210 wraps to 1,764", 100, 150, 60, 0, 1764},
};

// Fills field with the one case.
inline void field_of(const end_case& c, std::vector<uint8_t>& field) {
    std::fill(field.begin(), field.end(), 0);
    const int p = c.y * frame_width + c.x;
    field[p - frame_width] = static_cast<uint8_t>(c.dy);
    field[p + 1] = static_cast<uint8_t>(c.dx);
}

// The vector renderers work row offsets out as row * 320 and take the plain loop for any
// other row table: tables with one entry changed.
struct row_case {
    const char* what;
    int row;
    uint16_t offset;
};
inline const row_case row_cases[] = {
    {"row 57, three bytes on", 57, 57 * 320 + 3},
    {"row 1, the first one drawn, one byte back", 1, 319},
    {"row 230, reached only as a displaced row", 230, 1000},
};

} // namespace identity_cases
