#include "machine/desktop/scaler.h"

#include <cstring>

namespace {

// Where each of length output pixels samples a row of size screen pixels widened by factor:
// the texel under its centre, in 1/256ths, as linear filtering takes it.
std::vector<ScaleStep> plan_axis(int length, int size, int factor) {
    std::vector<ScaleStep> steps(static_cast<size_t>(length));
    const int64_t texels = static_cast<int64_t>(size) * factor;
    for (int i = 0; i < length; i++) {
        int64_t at = (2 * static_cast<int64_t>(i) + 1) * texels * 256 / (2 * length) - 128;
        if (at < 0)
            at = 0;
        const int64_t t0 = at >> 8;
        const int64_t t1 = t0 + 1 < texels ? t0 + 1 : texels - 1;
        const auto first = static_cast<uint16_t>(t0 / factor);
        const auto second = static_cast<uint16_t>(t1 / factor);
        const auto weight = static_cast<uint16_t>(first == second ? 0 : at & 255);
        steps[static_cast<size_t>(i)] = {first, weight ? second : first, weight};
    }
    return steps;
}

inline uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t red_blue = ((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight) >> 8;
    const uint32_t green = ((a & 0x00FF00u) * keep + (b & 0x00FF00u) * weight) >> 8;
    return 0xFF000000u | (red_blue & 0xFF00FFu) | (green & 0x00FF00u);
}

void scale_row(const uint32_t* source, const std::vector<ScaleStep>& columns, uint32_t* out) {
    const size_t n = columns.size();
    for (size_t i = 0; i < n; i++) {
        const ScaleStep& c = columns[i];
        out[i] = c.weight ? blend(source[c.first], source[c.second], c.weight) : source[c.first];
    }
}

} // namespace

ScalePlan plan_scaling(const ScreenArea& area, int factor) {
    ScalePlan plan;
    plan.area = area;
    plan.columns = plan_axis(area.width, 320, factor);
    plan.rows = plan_axis(area.height, 200, factor);
    for (std::vector<uint32_t>& row : plan.scaled)
        row.resize(static_cast<size_t>(area.width));
    return plan;
}

static const uint32_t* scaled_row(const uint32_t* screen, ScalePlan& plan, int row) {
    for (int slot = 0; slot < 2; slot++)
        if (plan.scaled_row[slot] == row)
            return plan.scaled[slot].data();
    const int slot = plan.oldest;
    plan.oldest = 1 - slot;
    plan.scaled_row[slot] = row;
    scale_row(screen + row * 320, plan.columns, plan.scaled[slot].data());
    return plan.scaled[slot].data();
}

void scale_screen(const uint32_t* screen, ScalePlan& plan, uint32_t* surface, size_t pitch) {
    const size_t width = plan.columns.size();
    plan.scaled_row[0] = plan.scaled_row[1] = -1; // a new frame
    uint32_t* out = surface + static_cast<size_t>(plan.area.y) * pitch + plan.area.x;
    for (size_t j = 0; j < plan.rows.size(); j++, out += pitch) {
        const ScaleStep& r = plan.rows[j];
        const uint32_t* first = scaled_row(screen, plan, r.first);
        if (!r.weight) {
            std::memcpy(out, first, width * sizeof *out);
            continue;
        }
        const uint32_t* second = scaled_row(screen, plan, r.second);
        for (size_t i = 0; i < width; i++)
            out[i] = blend(first[i], second[i], r.weight);
    }
}
