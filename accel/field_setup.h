// What every vector version of the ring field shares: the running sum along a row split into
// the parts the wave index needs.
#pragma once
#include <stdint.h>
#include <string.h>

#include "effect/effect.h"

// dist_acc at column x of row y is (y - mouse_y)^2 + along[x], modulo 2^16. The wave index
// takes bits 4..11 of that sum, so each part is kept as bits 4..11 (high) and bits 0..3 (low):
// index = along_high + row_high + (along_low + row_low >= 16), modulo 256.
struct field_row_parts {
    alignas(32) uint8_t along_high[frame_width];
    alignas(32) uint8_t along_low[frame_width];
};

static inline void split_along_sum(field_row_parts* parts, uint16_t mouse_x_units) {
    const uint16_t m = static_cast<uint16_t>(mouse_x_units >> 2);
    uint16_t dist_step = static_cast<uint16_t>(0u - 2u * m);
    uint16_t along = 0;
    for (uint16_t x = 0; x < frame_width; x++) {
        dist_step = static_cast<uint16_t>(dist_step + 1);
        along = static_cast<uint16_t>(along + dist_step);
        parts->along_high[x] = static_cast<uint8_t>(along >> 4);
        parts->along_low[x] = static_cast<uint8_t>(along & 15);
    }
}

// (y - mouse_y)^2 cut to 16 bits, as the plain loop starts each row.
static inline uint16_t row_start(uint16_t y, uint16_t mouse_y_units) {
    const uint16_t dy = static_cast<uint16_t>(y - mouse_y_units);
    return static_cast<uint16_t>(static_cast<uint32_t>(dy) * dy);
}

// Fills the field row by row. A row depends on its start only modulo 4,096, so rows at the
// same distance from the centre row come out equal: the first of them is computed by
// fill_row(row, start) and each later one is copy_row(row, first_row). Static, like the rest
// of this header, so that each kernel gets its own copy built for its own instruction set.
template <typename Fill, typename Copy>
static inline void fill_distinct_rows(uint8_t* field, uint16_t mouse_y_units, Fill fill_row,
                                      Copy copy_row) {
    uint8_t first_with_start[4096];
    memset(first_with_start, 0xFF, sizeof first_with_start);
    for (uint16_t y = 0; y < frame_height; y++) {
        uint8_t* row = field + y * frame_width;
        const uint16_t start = row_start(y, mouse_y_units);
        uint8_t& first = first_with_start[start & 4095];
        if (first != 0xFF) {
            copy_row(row, field + first * frame_width);
        } else {
            first = static_cast<uint8_t>(y);
            fill_row(row, start);
        }
    }
}
