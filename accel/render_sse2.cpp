// The displacement renderer with the source offsets worked out 8 pixels at a time; SSE2 has
// no gather, so the picture bytes are then fetched one by one.
#include <emmintrin.h>

#include "accel/accel.h"
#include "accel/row_table.h"
#include "effect/effect.h"

namespace {

// Bytes widened to words with their sign.
[[gnu::always_inline]] inline __m128i widen_signed(__m128i bytes) {
    return _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);
}

// Frame bytes p .. p + 7 of row y, whose first column is x.
[[gnu::always_inline]] inline void render_8(uint8_t* destination, const uint8_t* field,
                                            const uint8_t* picture, int p, __m128i row_y,
                                            __m128i columns) {
    auto bytes = [&](int at) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(field + at));
    };
    const __m128i dy = widen_signed(_mm_sub_epi8(bytes(p - frame_width), bytes(p + frame_width)));
    const __m128i dx = widen_signed(_mm_sub_epi8(bytes(p + 1), bytes(p - 1)));
    const __m128i row = _mm_max_epi16(_mm_add_epi16(row_y, dy), _mm_setzero_si128());
    const __m128i source =
        _mm_add_epi16(_mm_mullo_epi16(row, _mm_set1_epi16(320)), _mm_add_epi16(columns, dx));
    alignas(16) uint16_t sources[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(sources), source);
    for (int i = 0; i < 8; i++)
        destination[p + i] = sources[i] < frame_bytes ? picture[sources[i]] : 0;
}

} // namespace

void render_frame_sse2(uint8_t* destination, const uint8_t* field, const uint8_t* picture,
                       const uint16_t* rows) {
    if (!rows_are_screen_rows(rows)) {
        render_frame(destination, field, picture, rows);
        return;
    }
    const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    // Columns 1..318 as 39 blocks of 8 from column 1 and one more ending at column 318.
    constexpr int last_block = frame_width - 1 - 8;
    for (int y = 1; y < frame_height - 1; y++) {
        const __m128i row_y = _mm_set1_epi16(static_cast<short>(y));
        const int row_start = y * frame_width;
        for (int x = 1; x < last_block; x += 8)
            render_8(destination, field, picture, row_start + x, row_y,
                     _mm_add_epi16(lanes, _mm_set1_epi16(static_cast<short>(x))));
        render_8(destination, field, picture, row_start + last_block, row_y,
                 _mm_add_epi16(lanes, _mm_set1_epi16(static_cast<short>(last_block))));
    }
}
