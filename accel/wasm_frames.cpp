// The library of loops of the browser build: the per-frame steps run the WebAssembly SIMD
// loops.
#include "accel/wasm.h"
#include "effect/effect.h"

void chosen_fill_height_field(uint8_t* field, const uint8_t* wave, uint16_t mouse_x_units,
                              uint16_t mouse_y_units, uint16_t phase) {
    fill_height_field_wasm(field, wave, mouse_x_units, mouse_y_units, phase);
}

void chosen_render_frame(uint8_t* destination, const uint8_t* field, const uint8_t* picture,
                         const uint16_t* rows) {
    render_frame_wasm(destination, field, picture, rows);
}
