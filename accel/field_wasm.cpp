// The ring field, 16 pixels at a time, in WebAssembly SIMD. A swizzle looks up 16 bytes and
// gives 0 for an index of 16 or more, so the heights of indices 0..127 are eight tables whose
// look-ups are ORed together; the cosine's second half mirrors the first,
// height(i + 128) = 63 - height(i), which bit 7 of the index applies.
#include <wasm_simd128.h>

#include "accel/field_setup.h"
#include "accel/wasm.h"

namespace {

struct height_tables {
    v128_t run[8]; // heights of indices 16a .. 16a + 15
};

// False when the wave table lacks that symmetry; the program's cosine has it.
bool split_heights(const uint8_t* wave, height_tables* t) {
    const v128_t six_bits = wasm_i8x16_splat(63);
    v128_t unmirrored = wasm_i8x16_splat(0);
    for (int a = 0; a < 8; a++) {
        const v128_t first =
            wasm_v128_and(wasm_u8x16_shr(wasm_v128_load(wave + 16 * a), 2), six_bits);
        const v128_t second =
            wasm_v128_and(wasm_u8x16_shr(wasm_v128_load(wave + 128 + 16 * a), 2), six_bits);
        unmirrored =
            wasm_v128_or(unmirrored, wasm_v128_xor(second, wasm_v128_xor(first, six_bits)));
        t->run[a] = first;
    }
    return !wasm_v128_any_true(unmirrored);
}

// The heights of 16 wave indices.
[[gnu::always_inline]] inline v128_t look_up(const height_tables& t, v128_t index) {
    const v128_t low = wasm_v128_and(index, wasm_i8x16_splat(127));
    // Run a answers only where low - 16a is 0..15; elsewhere its swizzle gives 0.
    v128_t height = wasm_i8x16_swizzle(t.run[0], low);
#pragma GCC unroll 7
    for (int a = 1; a < 8; a++)
        height = wasm_v128_or(
            height, wasm_i8x16_swizzle(t.run[a], wasm_i8x16_sub(low, wasm_i8x16_splat(16 * a))));
    // Bit 7 turns a height h into 63 - h, which is h with its six bits flipped.
    const v128_t mirrored = wasm_i8x16_lt(index, wasm_i8x16_splat(0));
    return wasm_v128_xor(height, wasm_v128_and(mirrored, wasm_i8x16_splat(63)));
}

} // namespace

void fill_height_field_wasm(uint8_t* field, const uint8_t* wave, uint16_t mouse_x_units,
                            uint16_t mouse_y_units, uint16_t phase) {
    height_tables tables;
    if (!split_heights(wave, &tables)) {
        fill_height_field(field, wave, mouse_x_units, mouse_y_units, phase);
        return;
    }
    field_row_parts parts;
    split_along_sum(&parts, mouse_x_units);
    fill_distinct_rows(
        field, mouse_y_units,
        [&](uint8_t* row, uint16_t start) {
            const v128_t row_high = wasm_i8x16_splat(static_cast<int8_t>((start >> 4) + phase));
            // along_low + row_low >= 16 exactly where along_low > 15 - row_low.
            const v128_t carry_above = wasm_i8x16_splat(static_cast<int8_t>(15 - (start & 15)));
            for (int x = 0; x < frame_width; x += 16) {
                const v128_t high = wasm_v128_load(parts.along_high + x);
                const v128_t low = wasm_v128_load(parts.along_low + x);
                const v128_t carry = wasm_i8x16_gt(low, carry_above); // -1 where it carries
                const v128_t index = wasm_i8x16_sub(wasm_i8x16_add(high, row_high), carry);
                wasm_v128_store(row + x, look_up(tables, index));
            }
        },
        [](uint8_t* row, const uint8_t* from) {
            for (int x = 0; x < frame_width; x += 16)
                wasm_v128_store(row + x, wasm_v128_load(from + x));
        });
}
