#include "machine/desktop/rgb.h"

void indices_to_rgb(const uint8_t* indices, const uint32_t* palette, uint32_t* out, size_t count) {
    for (size_t i = 0; i < count; i++)
        out[i] = palette[indices[i]];
}

static uint32_t widen_dac_value(uint8_t value) {
    const uint32_t v = value & 0x3Fu;
    return (v << 2) | (v >> 4);
}

uint32_t dac_entry_to_argb(uint8_t red, uint8_t green, uint8_t blue) {
    return 0xFF000000u | widen_dac_value(red) << 16 | widen_dac_value(green) << 8 |
           widen_dac_value(blue);
}
