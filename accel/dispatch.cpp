#include "accel/accel.h"

bool cpu_has_avx2() {
    // libgcc's check includes the operating system's support for the wide registers.
    // The AVX2 versions use BMI1 too, which every AVX2 processor so far has.
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
}

void fast_fill_height_field(uint8_t* field, uint16_t mouse_x_units, uint16_t mouse_y_units,
                            uint16_t phase) {
    if (cpu_has_avx2())
        fill_height_field_avx2(field, mouse_x_units, mouse_y_units, phase);
    else
        fill_height_field_sse2(field, mouse_x_units, mouse_y_units, phase);
}

void fast_render_frame(uint8_t* destination, const uint8_t* field, const uint8_t* picture) {
    if (cpu_has_avx2())
        render_frame_avx2(destination, field, picture);
    else
        render_frame_sse2(destination, field, picture);
}

void fast_indices_to_rgb(const uint8_t* indices, const uint32_t* palette, uint32_t* out,
                         size_t count) {
    if (cpu_has_avx2())
        indices_to_rgb_avx2(indices, palette, out, count);
    else
        indices_to_rgb_sse2(indices, palette, out, count);
}
