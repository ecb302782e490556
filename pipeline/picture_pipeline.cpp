/*
 * Checks the buffer's shape, then chains placement, scaling and quantising; the placement also
 * gives the mask that holds a letterbox border on one index.
 */
#include "pipeline/picture_pipeline.h"

#include "pipeline/quantise.h"

bool picture_from_pixels(const uint8_t* rgba, int width, int height, size_t pitch, Fit fit,
                         bool dither, std::vector<uint8_t>& picture_file, std::string& error) {
    if (!rgba || width <= 0 || height <= 0) {
        error = "the image has no pixels";
        return false;
    }
    if (pitch < size_t(width) * 4) {
        error = "the image's rows overlap";
        return false;
    }
    const Placement placement = place_image(width, height, fit);
    const std::vector<uint8_t> screen = scale_to_screen(rgba, width, height, pitch, placement);
    // A letterboxed picture's border stays index 0, the darkest colour, whatever the
    // dithering does beside it.
    std::vector<bool> border(64000, false);
    // A 320 x 100 image under contain lands on rows 58 to 140, so rows 0 to 57 and 141 to 199 are
    // marked.
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            border[y * 320 + x] = x < placement.screen_x || y < placement.screen_y ||
                                  x >= placement.screen_x + placement.screen_width ||
                                  y >= placement.screen_y + placement.screen_height;
    // Cover and stretch fill the whole screen, leaving no border to mark, so they pass null.
    return quantise_picture(screen.data(), dither, fit == Fit::contain ? &border : nullptr,
                            picture_file, error);
}
