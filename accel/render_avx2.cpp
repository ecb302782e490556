// The displacement renderer, 16 pixels at a time. Compiled for AVX2; called only where the CPU
// has it.
#include <immintrin.h>

#include "accel/accel.h"
#include "effect/effect.h"

namespace {

// picture[source] for 8 sources below 64,000 (32-bit lanes): each lane reads the aligned
// four bytes that hold its byte, which stay inside the 64,000-byte picture.
inline __m256i fetch(const uint8_t* picture, __m256i source) {
    const __m256i word = _mm256_andnot_si256(_mm256_set1_epi32(3), source);
    const __m256i shift = _mm256_slli_epi32(_mm256_and_si256(source, _mm256_set1_epi32(3)), 3);
    const __m256i four = _mm256_i32gather_epi32(reinterpret_cast<const int*>(picture), word, 1);
    return _mm256_and_si256(_mm256_srlv_epi32(four, shift), _mm256_set1_epi32(0xFF));
}

// Frame bytes p .. p + 15 of row y, whose first column is x.
inline void render_16(uint8_t* destination, const uint8_t* field, const uint8_t* picture, int p,
                      __m256i row_y, __m256i columns) {
    auto bytes = [&](int at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + at));
    };
    // Differences taken between bytes, kept to 8 bits and widened with their sign.
    const __m256i dy =
        _mm256_cvtepi8_epi16(_mm_sub_epi8(bytes(p - frame_width), bytes(p + frame_width)));
    const __m256i dx = _mm256_cvtepi8_epi16(_mm_sub_epi8(bytes(p + 1), bytes(p - 1)));
    // A displaced row above the screen reads row 0; row_offsets[r] is r * 320 cut to 16 bits.
    const __m256i row = _mm256_max_epi16(_mm256_add_epi16(row_y, dy), _mm256_setzero_si256());
    const __m256i source = _mm256_add_epi16(_mm256_mullo_epi16(row, _mm256_set1_epi16(320)),
                                            _mm256_add_epi16(columns, dx));
    // Sources from 64,000 on read 0: fetch from 63,999 and clear those lanes afterwards.
    const __m256i last = _mm256_set1_epi16(static_cast<short>(frame_bytes - 1));
    const __m256i clamped = _mm256_min_epu16(source, last);
    const __m256i inside = _mm256_cmpeq_epi16(clamped, source);
    const __m256i low = fetch(picture, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(clamped)));
    const __m256i high =
        fetch(picture, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(clamped, 1)));
    // packus works within 128-bit halves; the permute puts the 16 words back in order.
    const __m256i words =
        _mm256_and_si256(_mm256_permute4x64_epi64(_mm256_packus_epi32(low, high), 0xD8), inside);
    const __m256i packed = _mm256_packus_epi16(words, words);
    const __m128i pixels = _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + p), pixels);
}

} // namespace

void render_frame_avx2(uint8_t* destination, const uint8_t* field, const uint8_t* picture) {
    const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    // Columns 1..318 as 19 blocks of 16 from column 1 and one more ending at column 318,
    // which overlaps the one before it and writes the same bytes again.
    constexpr int last_block = frame_width - 1 - 16;
    for (int y = 1; y < frame_height - 1; y++) {
        const __m256i row_y = _mm256_set1_epi16(static_cast<short>(y));
        const int row_start = y * frame_width;
        for (int x = 1; x < last_block; x += 16)
            render_16(destination, field, picture, row_start + x, row_y,
                      _mm256_add_epi16(lanes, _mm256_set1_epi16(static_cast<short>(x))));
        render_16(destination, field, picture, row_start + last_block, row_y,
                  _mm256_add_epi16(lanes, _mm256_set1_epi16(static_cast<short>(last_block))));
    }
}
