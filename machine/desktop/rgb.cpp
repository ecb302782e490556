/*
 * Pixels are made by one table lookup each, so the DAC's widening is needed per palette entry, not
 * per pixel.
 */
#include "machine/desktop/rgb.h"

#include "machine/hosted/dac.h"

void indices_to_rgb(const uint8_t* indices, const uint32_t* palette, uint32_t* out, size_t count) {
    for (size_t i = 0; i < count; i++)
        out[i] = palette[indices[i]];
}

uint32_t dac_entry_to_argb(uint8_t red, uint8_t green, uint8_t blue) {
    return 0xFF000000u | uint32_t{dac_level(red)} << 16 | uint32_t{dac_level(green)} << 8 |
           dac_level(blue);
}
