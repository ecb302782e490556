// The displacement renderer, 16 pixels at a time: the source offsets in vector lanes, then
// the picture bytes one by one into vector lanes (a gather instruction is slower than single
// loads here). Compiled for AVX2; called only where the CPU has it.
#include <immintrin.h>

#include "accel/accel.h"
#include "accel/insert_four_avx2.h"
#include "accel/row_table.h"
#include "effect/effect.h"

namespace {

// The picture offsets of 16 frame bytes, cut to the last byte of the picture, and which of
// them were inside it.
struct block_sources {
    __m256i clamped;
    __m256i inside;
};

// The sources of frame bytes p .. p + 15 of row y; `columns` holds their column numbers.
[[gnu::always_inline]] inline block_sources sources_16(const uint8_t* field, int p, __m256i row_y,
                                                       __m256i columns) {
    auto bytes = [&](int at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + at));
    };
    // Differences taken between bytes, kept to 8 bits and widened with their sign.
    const __m256i dy =
        _mm256_cvtepi8_epi16(_mm_sub_epi8(bytes(p - frame_width), bytes(p + frame_width)));
    const __m256i dx = _mm256_cvtepi8_epi16(_mm_sub_epi8(bytes(p + 1), bytes(p - 1)));
    // A displaced row above the screen reads row 0; rows[r] is r * 320 cut to 16 bits.
    const __m256i row = _mm256_max_epi16(_mm256_add_epi16(row_y, dy), _mm256_setzero_si256());
    // One multiply instruction: hiding the constant from the compiler stops it from turning
    // the multiply into three shifts and adds, which measure slower in this loop.
    __m256i times_320 = _mm256_set1_epi16(320);
    asm("" : "+x"(times_320));
    const __m256i source =
        _mm256_add_epi16(_mm256_mullo_epi16(row, times_320), _mm256_add_epi16(columns, dx));
    // Sources from 64,000 on read 0: fetch from 63,999 and clear those bytes afterwards.
    const __m256i clamped =
        _mm256_min_epu16(source, _mm256_set1_epi16(static_cast<short>(frame_bytes - 1)));
    return {clamped, _mm256_cmpeq_epi16(clamped, source)};
}

// Frame bytes p .. p + 15 from their sources.
[[gnu::always_inline]] inline void fetch_16(uint8_t* destination, const uint8_t* picture, int p,
                                            block_sources s) {
    const __m128i low = _mm256_castsi256_si128(s.clamped);
    const __m128i high = _mm256_extracti128_si256(s.clamped, 1);
    // Two independent chains of inserts, so that each waits on half as many.
    __m128i first = insert_four<0>(_mm_setzero_si128(), picture, _mm_cvtsi128_si64(low));
    __m128i second = insert_four<8>(_mm_setzero_si128(), picture, _mm_cvtsi128_si64(high));
    first = insert_four<4>(first, picture, _mm_extract_epi64(low, 1));
    second = insert_four<12>(second, picture, _mm_extract_epi64(high, 1));
    const __m128i inside_bytes =
        _mm_packs_epi16(_mm256_castsi256_si128(s.inside), _mm256_extracti128_si256(s.inside, 1));
    const __m128i pixels = _mm_and_si128(_mm_or_si128(first, second), inside_bytes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + p), pixels);
}

} // namespace

void render_frame_avx2(uint8_t* destination, const uint8_t* field, const uint8_t* picture,
                       const uint16_t* rows) {
    if (!rows_are_screen_rows(rows)) {
        render_frame(destination, field, picture, rows);
        return;
    }
    const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    // Columns 1..318 as 19 blocks of 16 from column 1 and one more ending at column 318,
    // which overlaps the one before it and writes the same bytes again.
    constexpr int blocks = 20, last_block = frame_width - 1 - 16;
    auto first_column = [](int block) { return block < blocks - 1 ? 1 + 16 * block : last_block; };
    // The picture bytes of a block wait on a long chain of work on its sources. Working out
    // the sources three blocks ahead of their fetch lets the processor overlap those chains;
    // it measures about a fifth faster than block after block.
    for (int y = 1; y < frame_height - 1; y++) {
        const __m256i row_y = _mm256_set1_epi16(static_cast<short>(y));
        const int row_start = y * frame_width;
        auto sources_of = [&](int block) {
            const int x = first_column(block);
            return sources_16(field, row_start + x, row_y,
                              _mm256_add_epi16(lanes, _mm256_set1_epi16(static_cast<short>(x))));
        };
        block_sources next = sources_of(0), second = sources_of(1), third = sources_of(2);
        // Unrolled whole: the loop's own branch and counter measure as a few per cent here.
#pragma GCC unroll 20
        for (int block = 0; block < blocks; block++) {
            const block_sources now = next;
            next = second;
            second = third;
            if (block + 3 < blocks)
                third = sources_of(block + 3);
            fetch_16(destination, picture, row_start + first_column(block), now);
        }
    }
}
