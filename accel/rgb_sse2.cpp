// Palette indices to texture pixels, 8 at a time, with SSE2 only: each 32-bit palette entry
// is loaded into a register of its own and the four of a quarter are interleaved.
#include <emmintrin.h>
#include <string.h>

#include "accel/accel.h"

void indices_to_rgb_sse2(const uint8_t* indices, const uint32_t* palette, uint32_t* out,
                         size_t count) {
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t eight;
        memcpy(&eight, indices + i, sizeof eight);
        auto entry = [&](unsigned at) {
            return _mm_cvtsi32_si128(static_cast<int>(palette[(eight >> (8 * at)) & 0xFF]));
        };
        auto four = [&](unsigned at) {
            return _mm_unpacklo_epi64(_mm_unpacklo_epi32(entry(at), entry(at + 1)),
                                      _mm_unpacklo_epi32(entry(at + 2), entry(at + 3)));
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), four(0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), four(4));
    }
    for (; i < count; i++)
        out[i] = palette[indices[i]];
}
