// The displacement renderer, 16 pixels at a time: the source offsets in vector lanes, then
// the picture bytes fetched one by one into vector lanes. SSE2 inserts only 16-bit words, so
// the lanes hold every other pixel of a block: the first, third, ... pixel is the low byte
// of the word at its source, the second, fourth, ... the high byte of the word one byte
// before its source, and a mask merges the two into the frame's byte order.
#include <emmintrin.h>
#include <string.h>

#include "accel/accel.h"
#include "accel/insert_words_sse2.h"
#include "accel/row_table.h"
#include "effect/effect.h"

namespace {

// The word offsets of the 16 pixels of a block from column x: those of columns x, x + 2, ...
// (their sources) and of columns x + 1, x + 3, ... (their sources less one), wrapped to 16 bits.
struct block_words {
    __m128i even;
    __m128i odd;
};

// The signed bytes at the even and at the odd positions of a vector, widened to words. With
// the pixels split this way the words need no unpacking before and no packing after, which
// measures faster than widening the low and the high half.
[[gnu::always_inline]] inline __m128i even_bytes(__m128i bytes) {
    return _mm_srai_epi16(_mm_slli_epi16(bytes, 8), 8);
}
[[gnu::always_inline]] inline __m128i odd_bytes(__m128i bytes) {
    return _mm_srai_epi16(bytes, 8);
}

// The word offsets of frame bytes p .. p + 15 of row y, whose first column is x; `columns`
// holds x, x + 2, ..., x + 14, which is also each of x + 1, x + 3, ... less one. Rows from 128 on
// need no clamp: a slope is at least -128, so their displaced rows are never above the screen.
template <bool above_possible>
[[gnu::always_inline]] inline block_words words_16(const uint8_t* field, int p, __m128i row_y,
                                                   __m128i columns) {
    auto bytes = [&](int at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + at));
    };
    const __m128i dy = _mm_sub_epi8(bytes(p - frame_width), bytes(p + frame_width));
    const __m128i dx = _mm_sub_epi8(bytes(p + 1), bytes(p - 1));
    __m128i even_row = _mm_add_epi16(row_y, even_bytes(dy));
    __m128i odd_row = _mm_add_epi16(row_y, odd_bytes(dy));
    if (above_possible) {
        // A displaced row above the screen reads row 0.
        even_row = _mm_max_epi16(even_row, _mm_setzero_si128());
        odd_row = _mm_max_epi16(odd_row, _mm_setzero_si128());
    }
    // One multiply, not the shifts and adds it would become (see the AVX2 renderer).
    __m128i times_320 = _mm_set1_epi16(320);
    asm("" : "+x"(times_320));
    return {
        _mm_add_epi16(_mm_mullo_epi16(even_row, times_320), _mm_add_epi16(columns, even_bytes(dx))),
        _mm_add_epi16(_mm_mullo_epi16(odd_row, times_320), _mm_add_epi16(columns, odd_bytes(dx)))};
}

[[gnu::always_inline]] inline int picture_word(const uint8_t* picture, uint64_t offset) {
    uint16_t word;
    memcpy(&word, picture + offset, sizeof word);
    return word;
}

// The picture words at eight offsets, each at most 63,998 so that the word is inside.
[[gnu::always_inline]] inline __m128i fetch_8(const uint8_t* picture, __m128i offsets) {
    return fetch_8_words([picture](uint64_t offset) { return picture_word(picture, offset); },
                         offsets);
}

// The offset of the last word inside the picture, as a vector.
[[gnu::always_inline]] inline __m128i last_word() {
    return _mm_set1_epi16(static_cast<short>(frame_bytes - 2));
}

// A block where some word would not be inside: a source of 63,999 is the high byte of the
// last word, a source of 0 at a second, fourth, ... pixel the low byte of the first word, and
// sources from 64,000 on read 0. Rare away from the first and last rows of the screen.
[[gnu::noinline]] void fetch_16_near_the_ends(uint8_t* destination, const uint8_t* picture,
                                              block_words words) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i even_over = _mm_subs_epu16(words.even, last_word());
    const __m128i even_words = fetch_8(picture, _mm_sub_epi16(words.even, even_over));
    const __m128i even =
        _mm_or_si128(_mm_and_si128(even_words, _mm_and_si128(_mm_cmpeq_epi16(even_over, zero),
                                                             _mm_set1_epi16(0x00FF))),
                     _mm_and_si128(_mm_srli_epi16(even_words, 8),
                                   _mm_cmpeq_epi16(even_over, _mm_set1_epi16(1))));
    // The word offset of a second, fourth, ... pixel is 65,535 where its source is 0.
    const __m128i at_first = _mm_cmpeq_epi16(words.odd, _mm_set1_epi16(-1));
    const __m128i odd_over = _mm_subs_epu16(words.odd, last_word());
    const __m128i odd_words =
        fetch_8(picture, _mm_andnot_si128(at_first, _mm_sub_epi16(words.odd, odd_over)));
    const __m128i odd = _mm_or_si128(
        _mm_and_si128(odd_words, _mm_and_si128(_mm_cmpeq_epi16(odd_over, zero),
                                               _mm_set1_epi16(static_cast<short>(0xFF00)))),
        _mm_and_si128(_mm_slli_epi16(odd_words, 8), at_first));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), _mm_or_si128(even, odd));
}

// Frame bytes p .. p + 15 from their word offsets.
[[gnu::always_inline]] inline void fetch_16(uint8_t* destination, const uint8_t* picture,
                                            block_words words) {
    const __m128i over = _mm_or_si128(_mm_subs_epu16(words.even, last_word()),
                                      _mm_subs_epu16(words.odd, last_word()));
    if (__builtin_expect(_mm_movemask_epi8(_mm_cmpeq_epi16(over, _mm_setzero_si128())) != 0xFFFF,
                         0)) {
        fetch_16_near_the_ends(destination, picture, words);
        return;
    }
    const __m128i even = _mm_and_si128(fetch_8(picture, words.even), _mm_set1_epi16(0x00FF));
    const __m128i odd =
        _mm_and_si128(fetch_8(picture, words.odd), _mm_set1_epi16(static_cast<short>(0xFF00)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), _mm_or_si128(even, odd));
}

template <bool above_possible>
void render_rows(uint8_t* destination, const uint8_t* field, const uint8_t* picture, int first_row,
                 int end_row) {
    const __m128i every_other = _mm_setr_epi16(0, 2, 4, 6, 8, 10, 12, 14);
    // Columns 1..318 as 19 blocks of 16 from column 1 and one more ending at column 318,
    // which overlaps the one before it and writes the same bytes again.
    constexpr int blocks = 20, last_block = frame_width - 1 - 16;
    auto first_column = [](int block) { return block < blocks - 1 ? 1 + 16 * block : last_block; };
    for (int y = first_row; y < end_row; y++) {
        const __m128i row_y = _mm_set1_epi16(static_cast<short>(y));
        const int row_start = y * frame_width;
        auto words_of = [&](int block) {
            const int x = first_column(block);
            return words_16<above_possible>(
                field, row_start + x, row_y,
                _mm_add_epi16(every_other, _mm_set1_epi16(static_cast<short>(x))));
        };
        // The offsets of the next block are worked out before this one is fetched; more
        // blocks ahead run out of the 16 vector registers and measure slower.
        block_words next = words_of(0);
#pragma GCC unroll 20
        for (int block = 0; block < blocks; block++) {
            const block_words now = next;
            if (block + 1 < blocks)
                next = words_of(block + 1);
            fetch_16(destination + row_start + first_column(block), picture, now);
        }
    }
}

} // namespace

void render_frame_sse2(uint8_t* destination, const uint8_t* field, const uint8_t* picture,
                       const uint16_t* rows) {
    if (!rows_are_screen_rows(rows)) {
        render_frame(destination, field, picture, rows);
        return;
    }
    render_rows<true>(destination, field, picture, 1, 128);
    render_rows<false>(destination, field, picture, 128, frame_height - 1);
}
