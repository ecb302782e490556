// Faster versions of the effect's per-frame loops that give exactly the bytes of the plain
// ones in effect/ (fill_height_field, render_frame), for x86-64. The plain loops stay the
// reference and the path on every other processor.
#pragma once
#include <stdint.h>

// Each takes the arguments of its plain counterpart and writes the same bytes.
void fill_height_field_sse2(uint8_t* field, uint16_t mouse_x_units, uint16_t mouse_y_units,
                            uint16_t phase);
void fill_height_field_avx2(uint8_t* field, uint16_t mouse_x_units, uint16_t mouse_y_units,
                            uint16_t phase);
void render_frame_sse2(uint8_t* destination, const uint8_t* field, const uint8_t* picture);
void render_frame_avx2(uint8_t* destination, const uint8_t* field, const uint8_t* picture);

// Whether this CPU and the operating system run the AVX2 versions.
bool cpu_has_avx2();

// The fastest version this CPU runs.
void fast_fill_height_field(uint8_t* field, uint16_t mouse_x_units, uint16_t mouse_y_units,
                            uint16_t phase);
void fast_render_frame(uint8_t* destination, const uint8_t* field, const uint8_t* picture);
