// The practical floor of a pass, for ripple-bench to set the passes beside.
#pragma once
#include <stdint.h>

#include "effect/effect.h"

// The offsets of a frame's rows 1..198, as the renderers block them: 19 blocks of 16 from
// column 1 and one more ending at column 318.
constexpr int offset_blocks = 20;
constexpr int offsets_per_row = 16 * offset_blocks;
constexpr int offset_block_column(int block) {
    return block < offset_blocks - 1 ? 1 + 16 * block : frame_width - 1 - 16;
}

// Writes each pixel of rows 1..198, columns 1..318 of frame from picture[offset], its offset
// taken from offsets (198 rows of offsets_per_row, each at most 63,999). AVX2 only.
void fetch_at_offsets_avx2(uint8_t* frame, const uint8_t* picture, const uint16_t* offsets);
