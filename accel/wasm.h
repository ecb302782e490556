// The effect's per-frame loops in WebAssembly SIMD (128-bit vectors), for the browser build.
// Each takes the arguments of its plain counterpart in effect/ (fill_height_field,
// render_frame) and writes the same bytes. The browser build links them as its frame loops
// (wasm_frames.cpp); every browser that runs the page has SIMD, so there is no fallback.
#pragma once
#include <stdint.h>

void fill_height_field_wasm(uint8_t* field, const uint8_t* wave, uint16_t mouse_x_units,
                            uint16_t mouse_y_units, uint16_t phase);
void render_frame_wasm(uint8_t* destination, const uint8_t* field, const uint8_t* picture,
                       const uint16_t* rows);
