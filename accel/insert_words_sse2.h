// The SSE2 loops' fetch: SSE2 has no byte insert, so they fetch 16-bit words one by one into
// vector lanes, eight at a time from eight 16-bit indices; word_at(i) gives the word at index i
// (the ring field's pair table, the renderer's picture). Only for files compiled for SSE2.
#pragma once
#include <emmintrin.h>

#include <cstdint>

// One word into a lane. The empty asm keeps clang from turning a run of inserts into moves
// to vector registers one word at a time and unpacks, which measure twice as slow.
template <int lane> [[gnu::always_inline]] inline __m128i insert_word(__m128i into, int word) {
    into = _mm_insert_epi16(into, word, lane);
    asm("" : "+x"(into));
    return into;
}

// The words at four 16-bit indices, into word lanes `at` .. `at` + 3.
template <int at, typename WordAt>
[[gnu::always_inline]] inline __m128i insert_four_words(__m128i into, WordAt word_at,
                                                        uint64_t four) {
    // Each index is the low 16 bits after a shift; the empty asm keeps the compiler from
    // working every index out of the original again (a copy and a shift more each).
    into = insert_word<at>(into, word_at(four & 0xFFFF));
    four >>= 16;
    asm("" : "+r"(four));
    into = insert_word<at + 1>(into, word_at(four & 0xFFFF));
    four >>= 16;
    asm("" : "+r"(four));
    into = insert_word<at + 2>(into, word_at(four & 0xFFFF));
    return insert_word<at + 3>(into, word_at(four >> 16));
}

// The words at the eight 16-bit indices in `indices`.
template <typename WordAt>
[[gnu::always_inline]] inline __m128i fetch_8_words(WordAt word_at, __m128i indices) {
    const __m128i words = insert_four_words<0>(_mm_setzero_si128(), word_at,
                                               static_cast<uint64_t>(_mm_cvtsi128_si64(indices)));
    return insert_four_words<4>(
        words, word_at,
        static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(indices, indices))));
}
