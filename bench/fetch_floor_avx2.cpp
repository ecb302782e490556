// The part of a pass no renderer can leave out: one picture byte fetched per pixel, from an
// offset that changes from pixel to pixel. Fetched here from offsets worked out beforehand,
// 16 per vector with the byte inserts of the AVX2 renderer, and nothing else. Compiled for
// AVX2; called only where the CPU has it.
#include <immintrin.h>

#include "accel/insert_four_avx2.h"
#include "bench/fetch_floor.h"

void fetch_at_offsets_avx2(uint8_t* frame, const uint8_t* picture, const uint16_t* offsets) {
    for (int y = 1; y < frame_height - 1; y++) {
        const uint16_t* row = offsets + (y - 1) * offsets_per_row;
#pragma GCC unroll 20
        for (int block = 0; block < offset_blocks; block++) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16 * block));
            const __m128i high =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16 * block + 8));
            __m128i first = insert_four<0>(_mm_setzero_si128(), picture, _mm_cvtsi128_si64(low));
            __m128i second = insert_four<8>(_mm_setzero_si128(), picture, _mm_cvtsi128_si64(high));
            first = insert_four<4>(first, picture, _mm_extract_epi64(low, 1));
            second = insert_four<12>(second, picture, _mm_extract_epi64(high, 1));
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(frame + y * frame_width + offset_block_column(block)),
                _mm_or_si128(first, second));
        }
    }
}
