#include "tool/import.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vips/vips.h>

#include "pipeline/picture_pipeline.h"

namespace {

// The image libraries ripple-tool decodes with. Every other loader of libvips stays blocked:
// each is code that any file given to import could reach. BMP has no loader of libvips's
// own; ImageMagick's reads it, and is let near a file only when it starts as a BMP does.
const char* const permitted_loaders[] = {
    "VipsForeignLoadJpeg", "VipsForeignLoadPng", "VipsForeignLoadNsgif", "VipsForeignLoadWebp",
    "VipsForeignLoadTiff", "VipsForeignLoadPpm", "VipsForeignLoadSvg",   "VipsForeignLoadMagick",
};

// libvips 8.14 reports some failures of a decoder only as warnings (a PNG's data that ends
// early, a tile that failed and is drawn black) and then hands over the image all the same.
// They are kept here instead of on stderr: an image decoded with a warning is refused, with
// the first one as the reason.
std::mutex warning_lock;
int warnings = 0;
std::string first_warning;

void keep_warning(const char*, GLogLevelFlags, const char* message, void*) {
    std::lock_guard<std::mutex> hold(warning_lock);
    if (warnings++ == 0)
        first_warning = message ? message : "";
}

void forget_warnings() {
    std::lock_guard<std::mutex> hold(warning_lock);
    warnings = 0;
    first_warning.clear();
}

bool start_vips(std::string& error) {
    static const bool started = [] {
        if (VIPS_INIT("ripple-tool") != 0)
            return false;
        // One worker: the image is shrunk as it is read, so more threads only cost CPU time.
        vips_concurrency_set(1);
        // Nothing is decoded twice; a cache would only hold memory.
        vips_cache_set_max(0);
        vips_operation_block_set("VipsForeignLoad", TRUE);
        for (const char* loader : permitted_loaders)
            vips_operation_block_set(loader, FALSE);
        g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, keep_warning, nullptr);
        return true;
    }();
    if (!started)
        error = "cannot start the image library";
    return started;
}

// The first line of what libvips has reported since the last vips_error_clear(), or of its
// first warning.
std::string vips_reason() {
    std::string text = vips_error_buffer();
    vips_error_clear();
    if (text.empty()) {
        std::lock_guard<std::mutex> hold(warning_lock);
        text = first_warning;
    }
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? "cannot decode it" : text;
}

struct Unref {
    void operator()(void* object) const { g_object_unref(object); }
};
using Image = std::unique_ptr<VipsImage, Unref>;
using Source = std::unique_ptr<VipsSource, Unref>;

std::string too_large(size_t width, size_t height, size_t max_pixels) {
    return "too large to decode (" + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; at most " + std::to_string(max_pixels / 1'000'000) + " million)";
}

bool looks_like_bmp(const uint8_t* data, size_t size) {
    return size >= 14 && data[0] == 'B' && data[1] == 'M';
}

// A decoded image in 8-bit sRGB with alpha, upright, its colours converted from the file's
// ICC profile or from CMYK, shrunk as it is read to no more than twice the pixels that the
// screen takes from it.
struct Decoded {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// The size the decoder shrinks to: at least twice the screen pixels per image pixel that
// the placement takes, on each axis, so that the screen's own averaging has whole pixels
// to work with; never larger than the image.
void shrunk_size(int width, int height, Fit fit, int& box_width, int& box_height) {
    const Placement p = place_image(width, height, fit);
    const double factor = std::min(1.0, std::max(2.0 * p.screen_width / p.source_width,
                                                 2.0 * p.screen_height / p.source_height));
    box_width = std::max(1, int(std::ceil(width * factor)));
    box_height = std::max(1, int(std::ceil(height * factor)));
}

bool decode(const uint8_t* data, size_t size, Fit fit, size_t max_pixels, Decoded& decoded,
            std::string& error, bool& unclaimed) {
    vips_error_clear();
    forget_warnings();
    Source source(vips_source_new_from_memory(data, size));
    const bool bmp = looks_like_bmp(data, size);
    if (!source || (!bmp && !vips_foreign_find_load_source(source.get()))) {
        vips_error_clear();
        error = "not an image (not a format that import reads)";
        unclaimed = true;
        return false;
    }
    // The header alone: its size says whether to decode at all, and how far to shrink.
    Image header(
        bmp ? vips_image_new_from_buffer(data, size, "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr)
            : vips_image_new_from_source(source.get(), "", "access", VIPS_ACCESS_SEQUENTIAL,
                                         nullptr));
    if (!header) {
        error = "not an image (" + vips_reason() + ")";
        return false;
    }
    const size_t width = size_t(header->Xsize), height = size_t(header->Ysize);
    if (width * height > max_pixels) {
        error = too_large(width, height, max_pixels);
        return false;
    }
    const bool turned = vips_image_get_orientation_swap(header.get());
    const bool tagged = vips_image_get_typeof(header.get(), VIPS_META_ICC_NAME) != 0;
    header.reset();

    int box_width, box_height;
    shrunk_size(int(turned ? height : width), int(turned ? width : height), fit, box_width,
                box_height);
    VipsImage* raw = nullptr;
    // An ICC profile in the file converts to sRGB; CMYK without one, through libvips's own
    // CMYK profile; an untagged RGB image is taken as sRGB already.
    const char* export_profile = tagged ? "srgb" : nullptr;
    source.reset(vips_source_new_from_memory(data, size));
    const int failed =
        bmp ? vips_thumbnail_buffer(const_cast<uint8_t*>(data), size, &raw, box_width, "height",
                                    box_height, "size", VIPS_SIZE_DOWN, "fail_on",
                                    VIPS_FAIL_ON_TRUNCATED, "export_profile", export_profile,
                                    nullptr)
            : vips_thumbnail_source(source.get(), &raw, box_width, "height", box_height, "size",
                                    VIPS_SIZE_DOWN, "fail_on", VIPS_FAIL_ON_TRUNCATED,
                                    "export_profile", export_profile, nullptr);
    Image image(raw);
    if (failed) {
        error = "not an image (" + vips_reason() + ")";
        return false;
    }
    // sRGB with alpha, 8 bits a component.
    VipsImage* step = nullptr;
    if (vips_colourspace(image.get(), &step, VIPS_INTERPRETATION_sRGB, nullptr) == 0)
        image.reset(step);
    else
        image.reset();
    if (image && image->Bands == 3 && vips_bandjoin_const1(image.get(), &step, 255.0, nullptr) == 0)
        image.reset(step);
    if (image && image->Bands > 4 && vips_extract_band(image.get(), &step, 0, "n", 4, nullptr) == 0)
        image.reset(step);
    if (image && vips_cast(image.get(), &step, VIPS_FORMAT_UCHAR, nullptr) == 0)
        image.reset(step);
    else
        image.reset();
    if (!image || image->Bands != 4) {
        error = "not an image (" + vips_reason() + ")";
        return false;
    }
    size_t bytes = 0;
    void* pixels = vips_image_write_to_memory(image.get(), &bytes);
    // A decoder that gives up part way may leave the rest of the image black and say so
    // only in the error log or a warning; such an image is refused.
    const bool reported = *vips_error_buffer() != '\0' || [] {
        std::lock_guard<std::mutex> hold(warning_lock);
        return warnings > 0;
    }();
    if (!pixels || reported || bytes != size_t(image->Xsize) * size_t(image->Ysize) * 4) {
        g_free(pixels);
        error = "not an image (" + vips_reason() + ")";
        return false;
    }
    decoded.width = image->Xsize;
    decoded.height = image->Ysize;
    decoded.rgba.assign(static_cast<uint8_t*>(pixels), static_cast<uint8_t*>(pixels) + bytes);
    g_free(pixels);
    return true;
}

} // namespace

bool import_image(const void* data, size_t size, Fit fit, bool dither,
                  std::vector<uint8_t>& picture_file, std::string& error, size_t max_pixels,
                  bool* unclaimed) {
    bool unclaimed_here = false;
    bool& no_decoder = unclaimed ? *unclaimed : unclaimed_here;
    no_decoder = size == 0;
    if (no_decoder) {
        error = "not an image (the file is empty)";
        return false;
    }
    if (!start_vips(error))
        return false;
    Decoded image;
    if (!decode(static_cast<const uint8_t*>(data), size, fit, max_pixels, image, error, no_decoder))
        return false;
    return picture_from_pixels(image.rgba.data(), image.width, image.height,
                               size_t(image.width) * 4, fit, dither, picture_file, error);
}
