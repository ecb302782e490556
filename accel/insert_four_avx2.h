// The AVX2 renderer's byte fetch, shared with the benchmark that measures its floor. Only for
// files compiled for AVX2 and BMI1.
#pragma once
#include <immintrin.h>

#include <cstdint>

// The picture bytes at four 16-bit offsets, into bytes `at` .. `at` + 3 of `into`.
template <int at>
[[gnu::always_inline]] inline __m128i insert_four(__m128i into, const uint8_t* picture,
                                                  uint64_t four) {
    // One bit-field extract per offset rather than a copy, a shift and a zero extension.
    into = _mm_insert_epi8(into, picture[four & 0xFFFF], at);
    into = _mm_insert_epi8(into, picture[_bextr_u64(four, 16, 16)], at + 1);
    into = _mm_insert_epi8(into, picture[_bextr_u64(four, 32, 16)], at + 2);
    return _mm_insert_epi8(into, picture[four >> 48], at + 3);
}
