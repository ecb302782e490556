/*
 * Draws rings around the mouse into field, using running 16-bit sums so that no pixel needs a
 * multiplication.
 */
#include "effect/effect.h"

void fill_height_field(uint8_t* field, const uint8_t* wave, uint16_t mouse_x_units,
                       uint16_t mouse_y_units, uint16_t phase) {
    const uint16_t m = static_cast<uint16_t>(mouse_x_units >> 2); // logical shift
    uint16_t p = 0;
    for (uint16_t y = 0; y < frame_height; y++) {
        // dist_acc is (y - mouse_y)^2 plus the running sum of (k - 2m), all modulo 2^16.
        uint16_t dist_step = static_cast<uint16_t>(0u - 2u * m);
        const uint16_t dy = static_cast<uint16_t>(y - mouse_y_units);
        uint16_t dist_acc = static_cast<uint16_t>(static_cast<uint32_t>(dy) * dy);
        for (uint16_t x = 0; x < frame_width; x++) {
            // The step reaches zero at column 2m - 1, where the sum turns: mouse_x_units 320 gives
            // m 80, column 159.
            dist_step = static_cast<uint16_t>(dist_step + 1);
            dist_acc = static_cast<uint16_t>(dist_acc + dist_step);
            // Keeping 8 bits repeats the wave every 4,096 of dist_acc.
            const uint8_t index = static_cast<uint8_t>((dist_acc >> 4) + phase);
            field[p++] = static_cast<uint8_t>(wave[index] >> 2);
        }
    }
}
