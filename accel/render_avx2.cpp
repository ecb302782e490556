// The displacement renderer, 32 pixels at a time: the source offsets in vector lanes, then
// the picture bytes one by one into vector lanes (a gather instruction is slower than single
// loads here). Compiled for AVX2; called only where the CPU has it.
#include <immintrin.h>

#include "accel/accel.h"
#include "accel/insert_four_avx2.h"
#include "accel/row_table.h"
#include "effect/effect.h"

namespace {

// The picture offsets of 32 frame bytes, cut to the last byte of the picture, and which of
// them were inside it. The offsets come in the order byte unpacking leaves them: `low` holds
// pixels 0-7 and 16-23 of the block, `high` pixels 8-15 and 24-31; `inside` is in pixel order.
struct block_sources {
    __m256i low;
    __m256i high;
    __m256i inside;
};

// The sources of frame bytes p .. p + 31; `least_dy` is the least slope that keeps the
// displaced row on or below row 0, and `lanes_low`/`lanes_high` the pixels' places in the
// block, in the order above.
[[gnu::always_inline]] inline block_sources
sources_32(const uint8_t* field, int p, __m256i least_dy, __m256i lanes_low, __m256i lanes_high) {
    auto bytes = [&](int at) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(field + at));
    };
    // Differences taken between bytes, kept to 8 bits, as the plain loop takes them. A
    // displaced row above the screen reads row 0, so y + dy stops at 0.
    const __m256i dy =
        _mm256_max_epi8(_mm256_sub_epi8(bytes(p - frame_width), bytes(p + frame_width)), least_dy);
    const __m256i dx = _mm256_sub_epi8(bytes(p + 1), bytes(p - 1));
    // 320 dy + dx from the pairs (dx, dy) without widening either: as a word a pair is
    // 256 dy + dx's byte; multiplied by the bytes (1, 64) and added it is dx + 64 dy.
    const __m256i one_and_64 = _mm256_set1_epi16(0x4001);
    const __m256i high_byte = _mm256_set1_epi16(static_cast<short>(0xFF00));
    const __m256i base = _mm256_set1_epi16(static_cast<short>(p));
    const __m256i last = _mm256_set1_epi16(static_cast<short>(frame_bytes - 1));
    auto source = [&](__m256i pairs, __m256i lanes) {
        const __m256i offset = _mm256_add_epi16(_mm256_maddubs_epi16(one_and_64, pairs),
                                                _mm256_and_si256(pairs, high_byte));
        return _mm256_add_epi16(_mm256_add_epi16(base, lanes), offset);
    };
    const __m256i low = source(_mm256_unpacklo_epi8(dx, dy), lanes_low);
    const __m256i high = source(_mm256_unpackhi_epi8(dx, dy), lanes_high);
    // Sources from 64,000 on read 0: fetch from 63,999 and clear those bytes afterwards.
    const __m256i low_clamped = _mm256_min_epu16(low, last);
    const __m256i high_clamped = _mm256_min_epu16(high, last);
    // Packing undoes the unpacking's order.
    const __m256i inside = _mm256_packs_epi16(_mm256_cmpeq_epi16(low_clamped, low),
                                              _mm256_cmpeq_epi16(high_clamped, high));
    return {low_clamped, high_clamped, inside};
}

// Frame bytes p .. p + 31 from their sources.
[[gnu::always_inline]] inline void fetch_32(uint8_t* destination, const uint8_t* picture, int p,
                                            block_sources s) {
    const __m128i low_first = _mm256_castsi256_si128(s.low);
    const __m128i low_second = _mm256_extracti128_si256(s.low, 1);
    const __m128i high_first = _mm256_castsi256_si128(s.high);
    const __m128i high_second = _mm256_extracti128_si256(s.high, 1);
    // Two independent chains of inserts, one for each half of the block.
    __m128i a = insert_four<0>(_mm_setzero_si128(), picture, _mm_cvtsi128_si64(low_first));
    __m128i c = insert_four<0>(_mm_setzero_si128(), picture, _mm_cvtsi128_si64(low_second));
    a = insert_four<4>(a, picture, _mm_extract_epi64(low_first, 1));
    c = insert_four<4>(c, picture, _mm_extract_epi64(low_second, 1));
    a = insert_four<8>(a, picture, _mm_cvtsi128_si64(high_first));
    c = insert_four<8>(c, picture, _mm_cvtsi128_si64(high_second));
    a = insert_four<12>(a, picture, _mm_extract_epi64(high_first, 1));
    c = insert_four<12>(c, picture, _mm_extract_epi64(high_second, 1));
    const __m256i pixels = _mm256_set_m128i(c, a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + p),
                        _mm256_and_si256(pixels, s.inside));
}

} // namespace

void render_frame_avx2(uint8_t* destination, const uint8_t* field, const uint8_t* picture,
                       const uint16_t* rows) {
    if (!rows_are_screen_rows(rows)) {
        render_frame(destination, field, picture, rows);
        return;
    }
    const __m256i lanes_low =
        _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
    const __m256i lanes_high = _mm256_add_epi16(lanes_low, _mm256_set1_epi16(8));
    // Columns 1..318 as 9 blocks of 32 from column 1 and one more ending at column 318,
    // which overlaps the one before it and writes the same bytes again.
    constexpr int blocks = 10, last_block = frame_width - 1 - 32;
    auto first_column = [](int block) { return block < blocks - 1 ? 1 + 32 * block : last_block; };
    // The picture bytes of a block wait on a long chain of work on its sources. Working out
    // the next block's sources before this block's fetch lets the processor overlap them
    // (two or three blocks ahead measure no faster with blocks of 32).
    for (int y = 1; y < frame_height - 1; y++) {
        // Slopes are at least -128, so from row 128 on no row can go above the screen.
        const __m256i least_dy = _mm256_set1_epi8(static_cast<char>(y < 128 ? -y : -128));
        const int row_start = y * frame_width;
        auto sources_of = [&](int block) {
            return sources_32(field, row_start + first_column(block), least_dy, lanes_low,
                              lanes_high);
        };
        block_sources next = sources_of(0);
#pragma GCC unroll 10 // unrolled whole: the loop's own branch and counter measure here
        for (int block = 0; block < blocks; block++) {
            const block_sources now = next;
            if (block + 1 < blocks)
                next = sources_of(block + 1);
            fetch_32(destination, picture, row_start + first_column(block), now);
        }
    }
}
