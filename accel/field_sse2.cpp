// The ring field with the wave index worked out 16 pixels at a time. SSE2 has no byte
// shuffle, so the heights are looked up in memory, two pixels per look-up: a table of every
// pair of wave indices gives the heights of both as the two bytes of a word.
#include <emmintrin.h>
#include <string.h>

#include <atomic>

#include "accel/accel.h"
#include "accel/field_setup.h"
#include "accel/insert_words_sse2.h"

namespace {

// pair[i | j << 8] holds height(i) | height(j) << 8, the bytes of two neighbouring pixels
// whose wave indices are i and j, in memory order.
struct pair_heights {
    uint8_t wave[256];
    bool made;
    alignas(16) uint16_t pair[65536];
};

void make_pairs(pair_heights* t, const uint8_t* wave) {
    memcpy(t->wave, wave, sizeof t->wave);
    alignas(16) uint8_t heights[256];
    for (int i = 0; i < 256; i++)
        heights[i] = static_cast<uint8_t>(wave[i] >> 2);
    for (int j = 0; j < 256; j++) {
        const __m128i second = _mm_set1_epi8(static_cast<char>(heights[j]));
        for (int i = 0; i < 256; i += 16) {
            const __m128i first = _mm_load_si128(reinterpret_cast<const __m128i*>(heights + i));
            auto* to = reinterpret_cast<__m128i*>(t->pair + 256 * j + i);
            _mm_store_si128(to, _mm_unpacklo_epi8(first, second));
            _mm_store_si128(to + 1, _mm_unpackhi_epi8(first, second));
        }
    }
    t->made = true;
}

// The words of the pair table at the eight 16-bit indices in `indices`.
[[gnu::always_inline]] inline __m128i look_up_8(const uint16_t* pair, __m128i indices) {
    return fetch_8_words([pair](uint64_t i) { return int(pair[i]); }, indices);
}

void fill_rows(uint8_t* field, const uint16_t* pair, uint16_t mouse_x_units, uint16_t mouse_y_units,
               uint16_t phase) {
    field_row_parts parts;
    split_along_sum(&parts, mouse_x_units);
    fill_distinct_rows(
        field, mouse_y_units,
        [&](uint8_t* row, uint16_t start) {
            const __m128i row_high = _mm_set1_epi8(static_cast<char>((start >> 4) + phase));
            const __m128i carry_above = _mm_set1_epi8(static_cast<char>(15 - (start & 15)));
#pragma GCC unroll 20
            for (int x = 0; x < frame_width; x += 16) {
                const __m128i high =
                    _mm_load_si128(reinterpret_cast<const __m128i*>(parts.along_high + x));
                const __m128i low =
                    _mm_load_si128(reinterpret_cast<const __m128i*>(parts.along_low + x));
                const __m128i carry = _mm_cmpgt_epi8(low, carry_above);
                // Sixteen wave indices; read as words, each holds those of two neighbours.
                const __m128i index = _mm_sub_epi8(_mm_add_epi8(high, row_high), carry);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), look_up_8(pair, index));
            }
        },
        [](uint8_t* row, const uint8_t* from) {
            // Twenty vector moves: a string copy starts up slowly for 320 bytes.
            for (int x = 0; x < frame_width; x += 16)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x)));
        });
}

// The table is 128 KB and takes about half as long to make as a field, so the one made last
// is kept, for one caller at a time (in .bss, its pages are only touched where this level
// runs). A caller that finds it in use makes its own on the stack.
pair_heights kept_pairs;
std::atomic<bool> kept_pairs_in_use{false};

[[gnu::noinline]] void fill_with_own_pairs(uint8_t* field, const uint8_t* wave,
                                           uint16_t mouse_x_units, uint16_t mouse_y_units,
                                           uint16_t phase) {
    pair_heights own;
    make_pairs(&own, wave);
    fill_rows(field, own.pair, mouse_x_units, mouse_y_units, phase);
}

} // namespace

void fill_height_field_sse2(uint8_t* field, const uint8_t* wave, uint16_t mouse_x_units,
                            uint16_t mouse_y_units, uint16_t phase) {
    if (kept_pairs_in_use.exchange(true, std::memory_order_acquire)) {
        fill_with_own_pairs(field, wave, mouse_x_units, mouse_y_units, phase);
        return;
    }
    if (!kept_pairs.made || memcmp(kept_pairs.wave, wave, sizeof kept_pairs.wave) != 0)
        make_pairs(&kept_pairs, wave);
    fill_rows(field, kept_pairs.pair, mouse_x_units, mouse_y_units, phase);
    kept_pairs_in_use.store(false, std::memory_order_release);
}
