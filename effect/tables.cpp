#include <math.h>

#include "effect/effect.h"

void build_wave_table() {
    for (int i = 0; i < 256; i++) {
        // 6.283184 is a little below 2 pi; it is part of the look and is used as written.
        double value = cos(i * 6.283184 / 256) * 127 + 128;
        wave_table[i] = static_cast<uint8_t>(static_cast<int>(value)); // truncation, 1..255
    }
}

void build_row_offsets() {
    for (uint32_t i = 0; i < 320; i++)
        row_offsets[i] = static_cast<uint16_t>(i * frame_width); // wraps from row 205 on
}
