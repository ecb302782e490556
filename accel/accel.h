// Faster versions of the effect's per-frame loops that give exactly the bytes of the plain
// ones in effect/ (fill_height_field, render_frame), and of the desktop's conversion of the
// screen to texture pixels (indices_to_rgb), for x86-64. The plain loops stay the reference
// and the path on every other processor.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Each takes the arguments of its plain counterpart and writes the same bytes.
void fill_height_field_sse2(uint8_t* field, uint16_t mouse_x_units, uint16_t mouse_y_units,
                            uint16_t phase);
void fill_height_field_avx2(uint8_t* field, uint16_t mouse_x_units, uint16_t mouse_y_units,
                            uint16_t phase);
void render_frame_sse2(uint8_t* destination, const uint8_t* field, const uint8_t* picture);
void render_frame_avx2(uint8_t* destination, const uint8_t* field, const uint8_t* picture);
void indices_to_rgb_sse2(const uint8_t* indices, const uint32_t* palette, uint32_t* out,
                         size_t count);
void indices_to_rgb_avx2(const uint8_t* indices, const uint32_t* palette, uint32_t* out,
                         size_t count);

// Whether this CPU and the operating system run the AVX2 versions.
bool cpu_has_avx2();

// The fastest version this CPU runs.
void fast_fill_height_field(uint8_t* field, uint16_t mouse_x_units, uint16_t mouse_y_units,
                            uint16_t phase);
void fast_render_frame(uint8_t* destination, const uint8_t* field, const uint8_t* picture);
void fast_indices_to_rgb(const uint8_t* indices, const uint32_t* palette, uint32_t* out,
                         size_t count);
