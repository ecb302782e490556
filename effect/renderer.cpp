#include "effect/effect.h"

// Signed difference of two heights: taken between bytes, kept to 8 bits, widened with its sign.
static inline int16_t height_slope(uint8_t a, uint8_t b) {
    return static_cast<int16_t>(static_cast<int8_t>(static_cast<uint8_t>(a - b)));
}

void render_frame(uint8_t* destination, const uint8_t* field, const uint8_t* picture,
                  const uint16_t* rows) {
    for (uint16_t y = 1; y < frame_height - 1; y++) {
        for (uint16_t x = 1; x < frame_width - 1; x++) {
            const uint16_t p = static_cast<uint16_t>(rows[y] + x);
            const int16_t dy = height_slope(field[p - frame_width], field[p + frame_width]);
            const int16_t dx = height_slope(field[p + 1], field[p - 1]);
            // A displaced row above the screen reads row 0.
            int16_t row = static_cast<int16_t>(y + dy);
            if (row < 0)
                row = 0;
            const uint16_t source =
                static_cast<uint16_t>(rows[row] + x + static_cast<uint16_t>(dx));
            // The picture is seen as a 65,536-byte window whose bytes past the frame are 0.
            destination[p] = source < frame_bytes ? picture[source] : 0;
        }
    }
}
