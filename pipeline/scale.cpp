#include "pipeline/scale.h"

#include <algorithm>
#include <cmath>

namespace {

// The source pixels first..last that one output pixel is made of, with their weights: the
// two ends may weigh less (partly covered), every pixel between weighs the same.
struct Span {
    int first, last;
    double first_weight, middle_weight, last_weight;
    double weight(int k) const {
        return k == first ? first_weight : k == last ? last_weight : middle_weight;
    }
};

// For each of count output pixels spanning [start, start + length) of a source axis of
// size pixels: the source pixels it averages (shrinking) or interpolates (enlarging).
std::vector<Span> filter_spans(double start, double length, int count, int size) {
    std::vector<Span> spans(count);
    const double step = length / count;
    for (int i = 0; i < count; i++) {
        Span& s = spans[i];
        if (step >= 1.0) {
            // Area averaging: each source pixel weighs by how much of it the output covers.
            const double from = start + i * step, to = from + step;
            s.first = std::clamp(static_cast<int>(std::floor(from)), 0, size - 1);
            s.last = std::clamp(static_cast<int>(std::ceil(to)) - 1, s.first, size - 1);
            s.middle_weight = 1.0;
            s.first_weight = std::min<double>(to, s.first + 1) - std::max<double>(from, s.first);
            s.last_weight = s.last == s.first ? 0.0 : to - s.last;
        } else {
            // Linear interpolation between the two nearest pixel centres.
            const double centre = start + (i + 0.5) * step - 0.5;
            const int left = static_cast<int>(std::floor(centre));
            const double t = centre - left;
            s.first = std::clamp(left, 0, size - 1);
            s.last = std::clamp(left + 1, 0, size - 1);
            s.middle_weight = 0.0;
            s.first_weight = s.first == s.last ? 1.0 : 1 - t;
            s.last_weight = s.first == s.last ? 0.0 : t;
        }
        const double total =
            s.first_weight + s.last_weight + s.middle_weight * std::max(0, s.last - s.first - 1);
        s.first_weight /= total;
        s.middle_weight /= total;
        s.last_weight /= total;
    }
    return spans;
}

} // namespace

Placement place_image(int width, int height, Fit fit) {
    Placement p{0, 0, double(width), double(height), 0, 0, 320, 200};
    // The screen is 4:3: 320 x 200 pixels, each 1.2 times as tall as wide.
    const double image_shape = double(width) / height, screen_shape = 4.0 / 3.0;
    if (fit == Fit::cover) {
        if (image_shape > screen_shape) {
            p.source_width = height * screen_shape;
            p.source_x = (width - p.source_width) / 2;
        } else {
            p.source_height = width / screen_shape;
            p.source_y = (height - p.source_height) / 2;
        }
    } else if (fit == Fit::contain) {
        if (image_shape > screen_shape) {
            p.screen_height = std::max(1, int(std::lround(200 * screen_shape / image_shape)));
            p.screen_y = (200 - p.screen_height) / 2;
        } else {
            p.screen_width = std::max(1, int(std::lround(320 * image_shape / screen_shape)));
            p.screen_x = (320 - p.screen_width) / 2;
        }
    }
    return p;
}

std::vector<uint8_t> scale_to_screen(const uint8_t* rgba, int width, int height, size_t pitch,
                                     const Placement& p) {
    const auto columns = filter_spans(p.source_x, p.source_width, p.screen_width, width);
    const auto rows = filter_spans(p.source_y, p.source_height, p.screen_height, height);
    const size_t out_w = size_t(p.screen_width), out_h = size_t(p.screen_height);
    std::vector<double> sums(out_w * out_h * 3, 0.0);
    // Output columns are made in groups whose source columns number at most this, so that
    // the working line stays small whatever the image's width.
    const int group_span = 1 << 16;
    std::vector<double> line;
    for (size_t x0 = 0; x0 < out_w;) {
        size_t x1 = x0 + 1;
        while (x1 < out_w && columns[x1].last - columns[x0].first < group_span)
            x1++;
        const int first_column = columns[x0].first;
        const int span = columns[x1 - 1].last - first_column + 1;
        line.resize(size_t(span) * 3);
        for (size_t y = 0; y < out_h; y++) {
            // Down first: the output row's source rows summed into one line (each source row
            // feeds at most two output rows when shrinking), then across. Colours are
            // premultiplied by alpha, so that transparent pixels lend no colour: the result
            // lies on black.
            const Span& r = rows[y];
            std::fill(line.begin(), line.end(), 0.0);
            for (int i = r.first; i <= r.last; i++) {
                const double weight = r.weight(i) / 255.0;
                const uint8_t* px = rgba + size_t(i) * pitch + size_t(first_column) * 4;
                double* to = line.data();
                for (int x = 0; x < span; x++, px += 4, to += 3)
                    for (int k = 0; k < 3; k++)
                        to[k] += weight * px[k] * px[3];
            }
            for (size_t x = x0; x < x1; x++) {
                const Span& c = columns[x];
                for (int k = 0; k < 3; k++) {
                    double sum = 0;
                    for (int i = c.first; i <= c.last; i++)
                        sum += c.weight(i) * line[size_t(i - first_column) * 3 + k];
                    sums[(y * out_w + x) * 3 + k] = sum;
                }
            }
        }
        x0 = x1;
    }
    std::vector<uint8_t> screen(320 * 200 * 4, 0);
    for (size_t i = 3; i < screen.size(); i += 4)
        screen[i] = 255;
    for (size_t y = 0; y < out_h; y++)
        for (size_t x = 0; x < out_w; x++) {
            uint8_t* out = &screen[((p.screen_y + y) * 320 + p.screen_x + x) * 4];
            for (int k = 0; k < 3; k++)
                out[k] = static_cast<uint8_t>(
                    std::clamp(std::lround(sums[(y * out_w + x) * 3 + k]), 0l, 255l));
        }
    return screen;
}
