#include "machine/desktop/scaler.h"

#include <cstring>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define RIPPLE_SCALER_SSE2 1
#endif

namespace {

// Room past a widened row for the last run's whole-vector stores.
constexpr size_t run_slack = 4;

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

void scale_row_plain(const uint32_t* source, const ScalePlan& plan, uint32_t* out) {
    const size_t n = plan.columns.size();
    for (size_t i = 0; i < n; i++) {
        const ScaleStep& c = plan.columns[i];
        out[i] = c.weight ? blend(source[c.first], source[c.second], c.weight) : source[c.first];
    }
}

// Each run as whole vectors of its pixel, the last one running into the next run (written
// after it) or the slack; then the seams over whatever the runs left there.
void scale_row_fast(const uint32_t* source, const ScalePlan& plan, uint32_t* out) {
    for (const ScaleRun& run : plan.runs) {
        uint32_t* to = out + run.first;
#ifdef RIPPLE_SCALER_SSE2
        const __m128i pixel = _mm_set1_epi32(static_cast<int>(source[run.source]));
        for (int i = 0; i < run.length; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), pixel);
#else
        const uint32_t pixel = source[run.source];
        for (int i = 0; i < run.length; i++)
            to[i] = pixel;
#endif
    }
    for (const uint16_t i : plan.seams) {
        const ScaleStep& c = plan.columns[i];
        out[i] = blend(source[c.first], source[c.second], c.weight);
    }
}

void blend_rows_plain(const uint32_t* first, const uint32_t* second, uint32_t weight, uint32_t* out,
                      size_t width) {
    for (size_t i = 0; i < width; i++)
        out[i] = blend(first[i], second[i], weight);
}

#ifdef RIPPLE_SCALER_SSE2
// Output pixels before out + head are 16-byte aligned, for stores that go around the caches:
// a frame is written once and read next by the window system, not by us.
size_t unaligned_head(const uint32_t* out, size_t width) {
    const size_t head = (16 - reinterpret_cast<uintptr_t>(out) % 16) % 16 / 4;
    return head < width ? head : width;
}
#endif

void copy_row_plain(const uint32_t* from, uint32_t* out, size_t width) {
    std::memcpy(out, from, width * sizeof *out);
}

void copy_row_fast(const uint32_t* from, uint32_t* out, size_t width) {
    size_t i = 0;
#ifdef RIPPLE_SCALER_SSE2
    for (const size_t head = unaligned_head(out, width); i < head; i++)
        out[i] = from[i];
    for (; i + 4 <= width; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
#endif
    copy_row_plain(from + i, out + i, width - i);
}

#ifdef RIPPLE_SCALER_SSE2
// The same sums as blend per byte in 16-bit lanes, four pixels at a time: a * keep + b *
// weight is at most 255 * 256, so nothing carries or wraps.
struct BlendWeights {
    __m128i keep, share;
    explicit BlendWeights(uint32_t weight)
        : keep(_mm_set1_epi16(static_cast<short>(256 - weight))),
          share(_mm_set1_epi16(static_cast<short>(weight))) {}
};

inline __m128i blend4(const uint32_t* first, const uint32_t* second, const BlendWeights& w) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second));
    const __m128i low =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), w.keep),
                                     _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), w.share)),
                       8);
    const __m128i high =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), w.keep),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), w.share)),
                       8);
    return _mm_or_si128(_mm_packus_epi16(low, high), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}
#endif

void blend_rows_fast(const uint32_t* first, const uint32_t* second, uint32_t weight, uint32_t* out,
                     size_t width) {
    size_t i = 0;
#ifdef RIPPLE_SCALER_SSE2
    const size_t head = unaligned_head(out, width);
    blend_rows_plain(first, second, weight, out, head);
    i = head;
    const BlendWeights w(weight);
    for (; i + 4 <= width; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), blend4(first + i, second + i, w));
#endif
    blend_rows_plain(first + i, second + i, weight, out + i, width - i);
}

// A screen row blended with another at the screen's width, into a buffer we read next.
void blend_screen_rows(const uint32_t* first, const uint32_t* second, uint32_t weight,
                       uint32_t* out) {
    size_t i = 0;
#ifdef RIPPLE_SCALER_SSE2
    const BlendWeights w(weight);
    for (; i < 320; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), blend4(first + i, second + i, w));
#endif
    blend_rows_plain(first + i, second + i, weight, out + i, 320 - i);
}

// A row of 320 pixels, each four times over. Plain stores, not streamed: the window system
// reads the frame as soon as it is written, and on a virtual X server of 1280 x 1024 this
// costs us a quarter less than streaming it (at 1440 x 1080 the rows copied from a widened
// row measured the other way round, and are streamed).
void widen_four_across(const uint32_t* source, uint32_t* out) {
#ifdef RIPPLE_SCALER_SSE2
    for (size_t i = 0; i < 320; i += 4, out += 16) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi32(four, 0x00));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_shuffle_epi32(four, 0x55));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_shuffle_epi32(four, 0xAA));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm_shuffle_epi32(four, 0xFF));
    }
#else
    for (size_t i = 0; i < 1280; i++)
        out[i] = source[i / 4];
#endif
}

// The area when four_across holds: a copied output row widens its screen row, a blended one
// widens the blend of its two screen rows, which at four across gives the same bytes as
// blending the two widened rows.
void scale_four_across(const uint32_t* screen, ScalePlan& plan, uint32_t* surface, size_t pitch) {
    uint32_t* out = surface + static_cast<size_t>(plan.area.y) * pitch + plan.area.x;
    uint32_t* blended = plan.blended.data();
    for (size_t j = 0; j < plan.rows.size(); j++, out += pitch) {
        const ScaleStep& r = plan.rows[j];
        const uint32_t* first = screen + r.first * 320;
        if (!r.weight) {
            widen_four_across(first, out);
            continue;
        }
        blend_screen_rows(first, screen + r.second * 320, r.weight, blended);
        widen_four_across(blended, out);
    }
}

using RowScaler = void (*)(const uint32_t*, const ScalePlan&, uint32_t*);
using RowBlender = void (*)(const uint32_t*, const uint32_t*, uint32_t, uint32_t*, size_t);
using RowCopier = void (*)(const uint32_t*, uint32_t*, size_t);

const uint32_t* scaled_row(const uint32_t* screen, ScalePlan& plan, int row, RowScaler scale) {
    for (int slot = 0; slot < 2; slot++)
        if (plan.scaled_row[slot] == row)
            return plan.scaled[slot].data();
    const int slot = plan.oldest;
    plan.oldest = 1 - slot;
    plan.scaled_row[slot] = row;
    scale(screen + row * 320, plan, plan.scaled[slot].data());
    return plan.scaled[slot].data();
}

void scale_with(const uint32_t* screen, ScalePlan& plan, uint32_t* surface, size_t pitch,
                RowScaler scale, RowCopier copy_row, RowBlender blend_rows) {
    const size_t width = plan.columns.size();
    plan.scaled_row[0] = plan.scaled_row[1] = -1; // a new frame
    uint32_t* out = surface + static_cast<size_t>(plan.area.y) * pitch + plan.area.x;
    for (size_t j = 0; j < plan.rows.size(); j++, out += pitch) {
        const ScaleStep& r = plan.rows[j];
        const uint32_t* first = scaled_row(screen, plan, r.first, scale);
        if (!r.weight) {
            copy_row(first, out, width);
            continue;
        }
        const uint32_t* second = scaled_row(screen, plan, r.second, scale);
        blend_rows(first, second, r.weight, out, width);
    }
}

} // namespace

ScalePlan plan_scaling(const ScreenArea& area, int factor) {
    ScalePlan plan;
    plan.area = area;
    plan.columns = plan_axis(area.width, 320, factor);
    plan.rows = plan_axis(area.height, 200, factor);
    for (size_t i = 0; i < plan.columns.size(); i++) {
        const ScaleStep& c = plan.columns[i];
        if (c.weight) {
            plan.seams.push_back(static_cast<uint16_t>(i));
        } else if (!plan.runs.empty() && plan.runs.back().source == c.first &&
                   plan.runs.back().first + plan.runs.back().length == i) {
            plan.runs.back().length++;
        } else {
            plan.runs.push_back({c.first, static_cast<uint16_t>(i), 1});
        }
    }
    for (std::vector<uint32_t>& row : plan.scaled)
        row.resize(static_cast<size_t>(area.width) + run_slack);
    plan.four_across = plan.columns.size() == 1280 && plan.seams.empty();
    for (size_t i = 0; plan.four_across && i < plan.columns.size(); i++)
        plan.four_across = plan.columns[i].first == i / 4;
    if (plan.four_across)
        plan.blended.resize(320);
    return plan;
}

void scale_screen(const uint32_t* screen, ScalePlan& plan, uint32_t* surface, size_t pitch) {
    if (plan.four_across)
        scale_four_across(screen, plan, surface, pitch);
    else
        scale_with(screen, plan, surface, pitch, scale_row_fast, copy_row_fast, blend_rows_fast);
#ifdef RIPPLE_SCALER_SSE2
    _mm_sfence(); // the frame's streamed stores seen before it is handed on
#endif
}

void scale_screen_plain(const uint32_t* screen, ScalePlan& plan, uint32_t* surface, size_t pitch) {
    scale_with(screen, plan, surface, pitch, scale_row_plain, copy_row_plain, blend_rows_plain);
}
