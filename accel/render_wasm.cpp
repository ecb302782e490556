// The displacement renderer, 16 pixels at a time, in WebAssembly SIMD: the source offsets in
// vector lanes, then each picture byte loaded straight into its lane (WebAssembly has no
// gather).
#include <wasm_simd128.h>

#include "accel/row_table.h"
#include "accel/wasm.h"
#include "effect/effect.h"

namespace {

// The picture offsets of 16 frame bytes in two vectors of eight, cut to the last byte of the
// picture, and which of the 16 were inside it, as bytes.
struct block_sources {
    v128_t low;
    v128_t high;
    v128_t inside;
};

// The sources of frame bytes p .. p + 15 of row y; `columns` holds the column numbers of the
// first eight, and those of the last eight are eight more. Rows from 128 on need no clamp: a
// slope is at least -128, so their displaced rows are never above the screen.
template <bool above_possible>
[[gnu::always_inline]] inline block_sources sources_16(const uint8_t* field, int p, v128_t row_y,
                                                       v128_t columns) {
    // Differences taken between bytes, kept to 8 bits and widened with their sign.
    const v128_t dy = wasm_i8x16_sub(wasm_v128_load(field + p - frame_width),
                                     wasm_v128_load(field + p + frame_width));
    const v128_t dx = wasm_i8x16_sub(wasm_v128_load(field + p + 1), wasm_v128_load(field + p - 1));
    const v128_t times_320 = wasm_i16x8_splat(320);
    const v128_t last = wasm_i16x8_splat(static_cast<int16_t>(frame_bytes - 1));
    auto half = [&](v128_t slope_y, v128_t slope_x, v128_t column, v128_t* clamped) {
        v128_t row = wasm_i16x8_add(row_y, slope_y);
        if (above_possible) // a displaced row above the screen reads row 0
            row = wasm_i16x8_max(row, wasm_i16x8_splat(0));
        const v128_t source =
            wasm_i16x8_add(wasm_i16x8_mul(row, times_320), wasm_i16x8_add(column, slope_x));
        // Sources from 64,000 on read 0: fetch from 63,999 and clear those bytes afterwards.
        *clamped = wasm_u16x8_min(source, last);
        return wasm_i16x8_eq(*clamped, source);
    };
    block_sources s;
    const v128_t inside_low =
        half(wasm_i16x8_extend_low_i8x16(dy), wasm_i16x8_extend_low_i8x16(dx), columns, &s.low);
    const v128_t inside_high =
        half(wasm_i16x8_extend_high_i8x16(dy), wasm_i16x8_extend_high_i8x16(dx),
             wasm_i16x8_add(columns, wasm_i16x8_splat(8)), &s.high);
    s.inside = wasm_i8x16_narrow_i16x8(inside_low, inside_high);
    return s;
}

// The picture bytes at the eight offsets of `offsets`, into bytes `at` .. `at` + 7 of `into`.
template <int at, int lane = 0>
[[gnu::always_inline]] inline v128_t load_eight(v128_t into, const uint8_t* picture,
                                                v128_t offsets) {
    if constexpr (lane == 8) {
        return into;
    } else {
        into =
            wasm_v128_load8_lane(picture + wasm_u16x8_extract_lane(offsets, lane), into, at + lane);
        return load_eight<at, lane + 1>(into, picture, offsets);
    }
}

// Frame bytes p .. p + 15 from their sources.
[[gnu::always_inline]] inline void fetch_16(uint8_t* destination, const uint8_t* picture, int p,
                                            const block_sources& s) {
    // Two independent chains of loads into lanes, so that each waits on half as many.
    const v128_t first = load_eight<0>(wasm_i8x16_splat(0), picture, s.low);
    const v128_t second = load_eight<8>(wasm_i8x16_splat(0), picture, s.high);
    wasm_v128_store(destination + p, wasm_v128_and(wasm_v128_or(first, second), s.inside));
}

template <bool above_possible>
void render_rows(uint8_t* destination, const uint8_t* field, const uint8_t* picture, int first_row,
                 int end_row) {
    const v128_t lanes = wasm_i16x8_make(0, 1, 2, 3, 4, 5, 6, 7);
    // Columns 1..318 as 19 blocks of 16 from column 1 and one more ending at column 318,
    // which overlaps the one before it and writes the same bytes again.
    constexpr int blocks = 20, last_block = frame_width - 1 - 16;
    for (int y = first_row; y < end_row; y++) {
        const v128_t row_y = wasm_i16x8_splat(static_cast<int16_t>(y));
        const int row_start = y * frame_width;
        for (int block = 0; block < blocks; block++) {
            const int x = block < blocks - 1 ? 1 + 16 * block : last_block;
            const block_sources s = sources_16<above_possible>(
                field, row_start + x, row_y,
                wasm_i16x8_add(lanes, wasm_i16x8_splat(static_cast<int16_t>(x))));
            fetch_16(destination, picture, row_start + x, s);
        }
    }
}

} // namespace

void render_frame_wasm(uint8_t* destination, const uint8_t* field, const uint8_t* picture,
                       const uint16_t* rows) {
    if (!rows_are_screen_rows(rows)) {
        render_frame(destination, field, picture, rows);
        return;
    }
    render_rows<true>(destination, field, picture, 1, 128);
    render_rows<false>(destination, field, picture, 128, frame_height - 1);
}
