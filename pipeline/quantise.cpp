#include "pipeline/quantise.h"

#include <algorithm>
#include <libimagequant.h>
#include <memory>
#include <numeric>

#if RIPPLE_QUANTISER_OPENMP
// The OpenMP runtime's own call (GCC's libgomp, which Debian's libimagequant runs on),
// declared here so that no compiler's omp.h is needed.
extern "C" void omp_set_num_threads(int count);
#endif

namespace {

struct LiqDeleter {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
    void operator()(liq_image* p) const { liq_image_destroy(p); }
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};
template <class T> using Liq = std::unique_ptr<T, LiqDeleter>;

int luminance(const liq_color& c) {
    return 299 * c.r + 587 * c.g + 114 * c.b;
}

} // namespace

bool quantise_picture(const uint8_t* rgba, bool dither, const std::vector<bool>* keep_index_0,
                      std::vector<uint8_t>& picture_file, std::string& error) {
#if RIPPLE_QUANTISER_OPENMP
    // 64,000 pixels are too few to share: more threads only spin, many times the CPU time
    // for the same bytes.
    omp_set_num_threads(1);
#endif
    Liq<liq_attr> attr(liq_attr_create());
    if (!attr) {
        error = "cannot start the colour quantiser";
        return false;
    }
    liq_set_max_colors(attr.get(), 256);
    // The DAC takes 6 bits per component: let the quantiser pick among those levels only.
    liq_set_min_posterization(attr.get(), 2);
    liq_set_speed(attr.get(), 1);
    Liq<liq_image> image(liq_image_create_rgba(attr.get(), rgba, 320, 200, 0));
    if (!image) {
        error = "the colour quantiser refused the image";
        return false;
    }
    liq_result* raw_result = nullptr;
    if (liq_image_quantize(image.get(), attr.get(), &raw_result) != LIQ_OK) {
        error = "the colour quantiser failed";
        return false;
    }
    Liq<liq_result> result(raw_result);
    liq_set_dithering_level(result.get(), dither ? 1.0f : 0.0f);
    std::vector<uint8_t> indices(64000);
    if (liq_write_remapped_image(result.get(), image.get(), indices.data(), indices.size()) !=
        LIQ_OK) {
        error = "the colour quantiser failed to map the image";
        return false;
    }
    const liq_palette* palette = liq_get_palette(result.get());
    const int count = static_cast<int>(palette->count);

    // Dark to light, so that index 0 (the border colour of a letterboxed picture) is the
    // darkest colour there is.
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return luminance(palette->entries[a]) < luminance(palette->entries[b]);
    });
    std::vector<uint8_t> new_index(256, 0);
    for (int i = 0; i < count; i++)
        new_index[order[i]] = static_cast<uint8_t>(i);

    picture_file.assign(64000 + 768, 0);
    for (int i = 0; i < 64000; i++)
        picture_file[i] = (keep_index_0 && (*keep_index_0)[i]) ? 0 : new_index[indices[i]];
    for (int i = 0; i < count; i++) {
        // Posterised levels repeat their top bits in the low ones, so the top 6 bits are
        // the DAC value.
        const liq_color& c = palette->entries[order[i]];
        picture_file[64000 + 3 * i] = c.r >> 2;
        picture_file[64000 + 3 * i + 1] = c.g >> 2;
        picture_file[64000 + 3 * i + 2] = c.b >> 2;
    }
    return true;
}
