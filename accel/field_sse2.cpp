// The ring field with the wave index worked out 16 pixels at a time; SSE2 has no byte
// shuffle, so the heights are then looked up one by one.
#include <emmintrin.h>
#include <string.h>

#include "accel/accel.h"
#include "accel/field_setup.h"

void fill_height_field_sse2(uint8_t* field, const uint8_t* wave, uint16_t mouse_x_units,
                            uint16_t mouse_y_units, uint16_t phase) {
    field_row_parts parts;
    split_along_sum(&parts, mouse_x_units);
    uint8_t heights[256];
    for (int i = 0; i < 256; i++)
        heights[i] = static_cast<uint8_t>(wave[i] >> 2);
    fill_distinct_rows(
        field, mouse_y_units,
        [&](uint8_t* row, uint16_t start) {
            const __m128i row_high = _mm_set1_epi8(static_cast<char>((start >> 4) + phase));
            const __m128i carry_above = _mm_set1_epi8(static_cast<char>(15 - (start & 15)));
            for (int x = 0; x < frame_width; x += 16) {
                const __m128i high =
                    _mm_load_si128(reinterpret_cast<const __m128i*>(parts.along_high + x));
                const __m128i low =
                    _mm_load_si128(reinterpret_cast<const __m128i*>(parts.along_low + x));
                const __m128i carry = _mm_cmpgt_epi8(low, carry_above);
                alignas(16) uint8_t index[16];
                _mm_store_si128(reinterpret_cast<__m128i*>(index),
                                _mm_sub_epi8(_mm_add_epi8(high, row_high), carry));
                for (int i = 0; i < 16; i++)
                    row[x + i] = heights[index[i]];
            }
        },
        [](uint8_t* row, const uint8_t* from) { memcpy(row, from, frame_width); });
}
