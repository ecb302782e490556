// The ring field, 64 pixels at a time. Compiled for AVX2; called only where the CPU has it.
#include <immintrin.h>

#include "accel/accel.h"
#include "accel/field_setup.h"

namespace {

// The heights of the 256 wave indices in a form that byte shuffles look up. The cosine's
// second half mirrors the first, height(i + 128) = 63 - height(i), so only indices 0..127 are
// in tables: index 16a + b (a < 8) has height least[a] + rise, where rise (0..15) is the low
// half of packed[a][b] for a < 4 and the high half of packed[a - 4][b] for a >= 4. A shuffle
// looks up 16 bytes and works within each 128-bit half, so every table fills both halves of
// its register.
struct height_tables {
    __m256i packed[4];
    __m256i least;
};

// The least of 16 bytes.
[[gnu::always_inline]] inline uint8_t least_of(__m128i bytes) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i words =
        _mm_min_epu16(_mm_unpacklo_epi8(bytes, zero), _mm_unpackhi_epi8(bytes, zero));
    return static_cast<uint8_t>(_mm_cvtsi128_si32(_mm_minpos_epu16(words)));
}

// False when the wave table lacks that symmetry or some run of 16 heights spans more than 15
// levels; the program's cosine has the symmetry and spans at most 12. About 200 instructions
// beside some 35,000 for the field, so it is done for every field rather than remembered.
bool split_heights(const uint8_t* wave, height_tables* t) {
    const __m128i six_bits = _mm_set1_epi8(63);
    // The heights of indices 16a .. 16a + 15, wave >> 2, in run[a].
    __m128i run[16];
    for (int a = 0; a < 16; a++)
        run[a] = _mm_and_si128(
            _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(wave + 16 * a)), 2),
            six_bits);
    // Run a + 8 must be run a with its six bits flipped.
    __m128i unmirrored = _mm_setzero_si128();
    for (int a = 0; a < 8; a++)
        unmirrored =
            _mm_or_si128(unmirrored, _mm_xor_si128(run[a + 8], _mm_xor_si128(run[a], six_bits)));
    // Each height's rise above the least of its run, which must fit in four bits.
    alignas(16) uint8_t least[16];
    __m128i rise[8];
    __m128i any_rise = _mm_setzero_si128();
    for (int a = 0; a < 8; a++) {
        least[a] = least_of(run[a]);
        least[a + 8] = least[a]; // the look-up below keeps bit 7 of the index
        rise[a] = _mm_sub_epi8(run[a], _mm_set1_epi8(static_cast<char>(least[a])));
        any_rise = _mm_or_si128(any_rise, rise[a]);
    }
    if (!_mm_testz_si128(unmirrored, unmirrored) ||
        !_mm_testz_si128(any_rise, _mm_set1_epi8(static_cast<char>(0xF0))))
        return false;
    // Rises are at most 15, so a shift of the words by 4 keeps each in its byte.
    for (int a = 0; a < 4; a++)
        t->packed[a] =
            _mm256_broadcastsi128_si256(_mm_or_si128(rise[a], _mm_slli_epi16(rise[a + 4], 4)));
    t->least = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(least)));
    return true;
}

// The heights of 32 wave indices. A byte blend looks at bit 7 of each mask byte; shifting the
// words left by 7 - n brings bit n of every byte there.
[[gnu::always_inline]] inline __m256i look_up(const height_tables& t, __m256i index) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i b = _mm256_and_si256(index, nibble);
    // The packed byte of table a mod 4, chosen by bits 4 and 5 of the index.
    const __m256i bit4 = _mm256_slli_epi16(index, 3);
    const __m256i pair_low = _mm256_blendv_epi8(_mm256_shuffle_epi8(t.packed[0], b),
                                                _mm256_shuffle_epi8(t.packed[1], b), bit4);
    const __m256i pair_high = _mm256_blendv_epi8(_mm256_shuffle_epi8(t.packed[2], b),
                                                 _mm256_shuffle_epi8(t.packed[3], b), bit4);
    const __m256i packed = _mm256_blendv_epi8(pair_low, pair_high, _mm256_slli_epi16(index, 2));
    // Bit 6 chooses the half.
    const __m256i rise = _mm256_and_si256(
        _mm256_blendv_epi8(packed, _mm256_srli_epi16(packed, 4), _mm256_slli_epi16(index, 1)),
        nibble);
    const __m256i a = _mm256_and_si256(_mm256_srli_epi16(index, 4), nibble);
    const __m256i height = _mm256_add_epi8(_mm256_shuffle_epi8(t.least, a), rise);
    // Bit 7 turns a height h into 63 - h, which is h with its six bits flipped.
    return _mm256_blendv_epi8(height, _mm256_xor_si256(height, _mm256_set1_epi8(63)), index);
}

// The running sum along a row in closed form, 16 columns at a time: after column x it is
// (x + 1)(x + 2) / 2 - 2m(x + 1), modulo 2^16, which the plain loop adds up step by step.
void split_along_sum_avx2(field_row_parts* parts, uint16_t mouse_x_units) {
    const __m256i twice_m = _mm256_set1_epi16(static_cast<short>(2 * (mouse_x_units >> 2)));
    const __m256i lanes = _mm256_setr_epi16(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const __m256i low_nibble = _mm256_set1_epi16(15);
    const __m256i low_byte = _mm256_set1_epi16(0xFF);
    for (int x = 0; x < frame_width; x += 32) {
        auto along = [&](int from) {
            const __m256i n = _mm256_add_epi16(lanes, _mm256_set1_epi16(static_cast<short>(from)));
            // n(n + 1) / 2 with n(n + 1) worked out in 32 bits, as it may pass 2^16.
            const __m256i low_product =
                _mm256_mullo_epi16(n, _mm256_add_epi16(n, _mm256_set1_epi16(1)));
            const __m256i high_product =
                _mm256_mulhi_epu16(n, _mm256_add_epi16(n, _mm256_set1_epi16(1)));
            const __m256i triangle = _mm256_or_si256(_mm256_srli_epi16(low_product, 1),
                                                     _mm256_slli_epi16(high_product, 15));
            return _mm256_sub_epi16(triangle, _mm256_mullo_epi16(twice_m, n));
        };
        const __m256i first = along(x), second = along(x + 16);
        const __m256i high =
            _mm256_packus_epi16(_mm256_and_si256(_mm256_srli_epi16(first, 4), low_byte),
                                _mm256_and_si256(_mm256_srli_epi16(second, 4), low_byte));
        const __m256i low = _mm256_packus_epi16(_mm256_and_si256(first, low_nibble),
                                                _mm256_and_si256(second, low_nibble));
        // The packs work within 128-bit halves; put the quarters back in column order.
        _mm256_store_si256(reinterpret_cast<__m256i*>(parts->along_high + x),
                           _mm256_permute4x64_epi64(high, 0xD8));
        _mm256_store_si256(reinterpret_cast<__m256i*>(parts->along_low + x),
                           _mm256_permute4x64_epi64(low, 0xD8));
    }
}

} // namespace

void fill_height_field_avx2(uint8_t* field, const uint8_t* wave, uint16_t mouse_x_units,
                            uint16_t mouse_y_units, uint16_t phase) {
    height_tables tables;
    if (!split_heights(wave, &tables)) {
        fill_height_field(field, wave, mouse_x_units, mouse_y_units, phase);
        return;
    }
    field_row_parts parts;
    split_along_sum_avx2(&parts, mouse_x_units);
    fill_distinct_rows(
        field, mouse_y_units,
        [&](uint8_t* row, uint16_t start) {
            const __m256i row_high = _mm256_set1_epi8(static_cast<char>((start >> 4) + phase));
            // along_low + row_low >= 16 exactly where along_low > 15 - row_low.
            const __m256i carry_above = _mm256_set1_epi8(static_cast<char>(15 - (start & 15)));
#pragma GCC unroll 10 // unrolled whole, which measures a few per cent faster
            for (int x = 0; x < frame_width; x += 32) {
                const __m256i high =
                    _mm256_load_si256(reinterpret_cast<const __m256i*>(parts.along_high + x));
                const __m256i low =
                    _mm256_load_si256(reinterpret_cast<const __m256i*>(parts.along_low + x));
                const __m256i carry = _mm256_cmpgt_epi8(low, carry_above); // -1 where it carries
                const __m256i index = _mm256_sub_epi8(_mm256_add_epi8(high, row_high), carry);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), look_up(tables, index));
            }
        },
        [](uint8_t* row, const uint8_t* from) {
            // Ten vector moves: a string copy starts up slowly for 320 bytes.
            for (int x = 0; x < frame_width; x += 32)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x),
                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x)));
        });
}
