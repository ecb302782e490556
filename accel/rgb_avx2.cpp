// Palette indices to texture pixels, 8 at a time: the 32-bit palette entries are loaded
// straight into vector lanes (a gather instruction is slower than single loads here).
// Compiled for AVX2 and BMI1; called only where the CPU has them.
#include <immintrin.h>
#include <string.h>

#include "accel/accel.h"

void indices_to_rgb_avx2(const uint8_t* indices, const uint32_t* palette, uint32_t* out,
                         size_t count) {
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t eight;
        memcpy(&eight, indices + i, sizeof eight);
        auto entry = [&](unsigned at) {
            return static_cast<int>(palette[_bextr_u64(eight, 8 * at, 8)]);
        };
        __m128i low = _mm_cvtsi32_si128(entry(0));
        low = _mm_insert_epi32(low, entry(1), 1);
        low = _mm_insert_epi32(low, entry(2), 2);
        low = _mm_insert_epi32(low, entry(3), 3);
        __m128i high = _mm_cvtsi32_si128(entry(4));
        high = _mm_insert_epi32(high, entry(5), 1);
        high = _mm_insert_epi32(high, entry(6), 2);
        high = _mm_insert_epi32(high, entry(7), 3);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1));
    }
    for (; i < count; i++)
        out[i] = palette[indices[i]];
}
