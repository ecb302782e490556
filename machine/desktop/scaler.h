// The screen drawn into a window's pixels on the processor, the way the accelerated path
// draws it: each pixel first widened to a whole factor (nearest), then that picture
// brought to the area's size with linear filtering. Only output pixels on the seam between
// two screen pixels are blends; every other pixel is exactly its screen pixel's colour.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/desktop/layout.h"

struct ScaleStep {
    uint16_t first;  // screen column (or row) the output pixel takes
    uint16_t second; // its neighbour it is blended with
    uint16_t weight; // share of second, 0..256 (0: first alone)
    bool operator==(const ScaleStep&) const = default;
};

// Output columns first .. first + length - 1 all show screen column source.
struct ScaleRun {
    uint16_t source;
    uint16_t first;
    uint16_t length;
};

struct ScalePlan {
    ScreenArea area{0, 0, 0, 0};
    std::vector<ScaleStep> columns; // one per output column of the area
    std::vector<ScaleStep> rows;    // one per output row of the area
    // The columns again as the fast scaler takes them: runs of one screen pixel, then the
    // few output columns that are blends.
    std::vector<ScaleRun> runs;
    std::vector<uint16_t> seams;
    // Every screen column is exactly four output columns, none blended (an area 1280 wide):
    // rows are widened straight into the surface, and blended rows are blended first at the
    // screen's width.
    bool four_across = false;
    std::vector<uint32_t> blended; // a blended screen row, for that
    // Two screen rows scaled to the area's width, and which rows they are (-1: none), so
    // that each screen row is scaled once per frame however many output rows it feeds.
    std::vector<uint32_t> scaled[2];
    int scaled_row[2] = {-1, -1};
    int oldest = 0;
};

// The plan for that area with the screen first widened by factor.
ScalePlan plan_scaling(const ScreenArea& area, int factor);

// Writes the area of a 32-bit surface (pitch in pixels) from the 320 x 200 screen of
// ARGB pixels; nothing outside the area is touched. Each screen row is widened once, a run
// of equal pixels at a time, and each output row is a copy of one or a vector blend of two.
void scale_screen(const uint32_t* screen, ScalePlan& plan, uint32_t* surface, size_t pitch);

// The same bytes a pixel at a time from the plan's tables: what the fast one is checked
// and measured against.
void scale_screen_plain(const uint32_t* screen, ScalePlan& plan, uint32_t* surface, size_t pitch);
