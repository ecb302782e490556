/*
 * Integer geometry that fits a 4:3 area into the output, picks the texture scale to cover it, and
 * maps pointer positions back through it. The area is at least 1 by 1, which keeps the division in
 * the pointer mapping valid.
 */
#include "machine/desktop/layout.h"

#include <cmath>

ScreenArea screen_area(int output_width, int output_height) {
    if (output_width < 1)
        output_width = 1;
    if (output_height < 1)
        output_height = 1;
    int width, height;
    // Cross-multiplied in 64 bits, so nothing overflows or rounds: 1920 x 1080 gives 5760 >= 4320,
    // so the height is kept, the width becomes 1440 and x is 240.
    if (static_cast<int64_t>(output_width) * 3 >= static_cast<int64_t>(output_height) * 4) {
        height = output_height;
        width = static_cast<int>((static_cast<int64_t>(height) * 4 + 1) / 3);
        if (width > output_width)
            width = output_width;
    } else {
        width = output_width;
        height = static_cast<int>((static_cast<int64_t>(width) * 3 + 2) / 4);
        if (height > output_height)
            height = output_height;
    }
    if (width < 1)
        width = 1;
    if (height < 1)
        height = 1;
    return {(output_width - width) / 2, (output_height - height) / 2, width, height};
}

int upscale_factor(const ScreenArea& area, int max_texture_width, int max_texture_height) {
    // Rounded up: 1440 x 1080 needs 5 across and 6 down, so 6.
    int factor = (area.width + 319) / 320;
    const int down = (area.height + 199) / 200;
    if (down > factor)
        factor = down;
    // A limit below 320 gives 0 here, which the return raises to 1.
    if (max_texture_width > 0 && factor * 320 > max_texture_width)
        factor = max_texture_width / 320;
    if (max_texture_height > 0 && factor * 200 > max_texture_height)
        factor = max_texture_height / 200;
    return factor < 1 ? 1 : factor;
}

static uint16_t clamped_units(double position, int start, int length, int units) {
    // With start 240 and length 1440, position 960 gives 320 of 640 units.
    const double u = std::floor((position - start) * units / length);
    if (!(u >= 0)) // also catches NaN
        return 0;
    if (u > units - 1)
        return static_cast<uint16_t>(units - 1);
    return static_cast<uint16_t>(u);
}

MouseUnits mouse_units(double px, double py, const ScreenArea& area) {
    return {clamped_units(px, area.x, area.width, 640),
            clamped_units(py, area.y, area.height, 200)};
}
