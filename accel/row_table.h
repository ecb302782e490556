// What the vector renderers need of the row table they are given.
#pragma once
#include <stdint.h>

#include "effect/effect.h"

// Whether each of the 320 entries of rows is its row number times 320, cut to 16 bits, as
// build_row_offsets makes them. The vector renderers work the offsets of rows out that way,
// so they take the plain loop for any other table.
static inline bool rows_are_screen_rows(const uint16_t* rows) {
    uint16_t differ = 0;
    for (uint32_t row = 0; row < 320; row++)
        differ |= static_cast<uint16_t>(rows[row] ^ row * frame_width);
    return differ == 0;
}
