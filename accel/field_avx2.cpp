// The ring field, 32 pixels at a time. Compiled for AVX2; called only where the CPU has it.
#include <immintrin.h>
#include <string.h>

#include "accel/accel.h"
#include "accel/field_setup.h"

namespace {

// The heights of the 256 wave indices as 16 tables of 16, each in both halves of a register,
// so that a byte shuffle looks up the low four bits of an index.
struct height_tables {
    __m256i part[16];
};

height_tables split_heights() {
    height_tables t;
    for (int a = 0; a < 16; a++) {
        const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wave_table + 16 * a));
        const __m128i heights = _mm_and_si128(_mm_srli_epi16(raw, 2), _mm_set1_epi8(0x3F));
        t.part[a] = _mm256_broadcastsi128_si256(heights);
    }
    return t;
}

// heights[index] for 32 indices: each of the 16 tables answers for the lanes whose high four
// bits name it.
inline __m256i look_up(const height_tables& t, __m256i index) {
    const __m256i low = _mm256_and_si256(index, _mm256_set1_epi8(0x0F));
    const __m256i high = _mm256_and_si256(index, _mm256_set1_epi8(static_cast<char>(0xF0)));
    __m256i result = _mm256_shuffle_epi8(t.part[0], low);
    for (int a = 1; a < 16; a++) {
        const __m256i mine = _mm256_cmpeq_epi8(high, _mm256_set1_epi8(static_cast<char>(a << 4)));
        result = _mm256_blendv_epi8(result, _mm256_shuffle_epi8(t.part[a], low), mine);
    }
    return result;
}

} // namespace

void fill_height_field_avx2(uint8_t* field, uint16_t mouse_x_units, uint16_t mouse_y_units,
                            uint16_t phase) {
    field_row_parts parts;
    split_along_sum(&parts, mouse_x_units);
    const height_tables tables = split_heights();
    // A row depends on its start only modulo 4,096, so rows at the same distance from the
    // centre row come out equal; each such row after the first is a copy.
    uint8_t first_with_start[4096];
    memset(first_with_start, 0xFF, sizeof first_with_start);
    for (uint16_t y = 0; y < frame_height; y++) {
        uint8_t* row = field + y * frame_width;
        const uint16_t start = row_start(y, mouse_y_units);
        uint8_t& first = first_with_start[start & 4095];
        if (first != 0xFF) {
            memcpy(row, field + first * frame_width, frame_width);
            continue;
        }
        first = static_cast<uint8_t>(y);
        const __m256i row_high = _mm256_set1_epi8(static_cast<char>((start >> 4) + phase));
        // along_low + row_low >= 16 exactly where along_low > 15 - row_low.
        const __m256i carry_above = _mm256_set1_epi8(static_cast<char>(15 - (start & 15)));
        for (int x = 0; x < frame_width; x += 32) {
            const __m256i high =
                _mm256_load_si256(reinterpret_cast<const __m256i*>(parts.along_high + x));
            const __m256i low =
                _mm256_load_si256(reinterpret_cast<const __m256i*>(parts.along_low + x));
            const __m256i carry = _mm256_cmpgt_epi8(low, carry_above); // -1 where it carries
            const __m256i index = _mm256_sub_epi8(_mm256_add_epi8(high, row_high), carry);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), look_up(tables, index));
        }
    }
}
