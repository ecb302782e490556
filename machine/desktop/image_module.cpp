// The demo's image module, ripple-image-import.so: ripple-tool import's libvips decoder and
// the picture pipeline behind one C function, loaded by picture_import.cpp only when an image
// is named or dropped, so that a run on a picture file never maps the decoder's libraries.
#include <algorithm>
#include <cstring>

#include "machine/desktop/image_module.h"
#include "pipeline/picture_pipeline.h"
#include "tool/import.h"

extern "C" __attribute__((visibility("default"))) int
ripple_import_image(const char* data, size_t size, uint8_t* picture, size_t picture_size, char* why,
                    size_t why_size) {
    std::vector<uint8_t> file;
    std::string error;
    bool unclaimed = false;
    int result = image_module_failed;
    if (import_image(data, size, default_fit, default_dither, file, error, default_max_image_pixels,
                     &unclaimed)) {
        if (file.size() == picture_size) {
            std::memcpy(picture, file.data(), picture_size);
            return image_module_converted;
        }
        error = "the picture made of it has the wrong size";
    } else if (unclaimed) {
        // What no decoder claims (an empty file too) is taken as a picture file.
        result = image_module_not_image;
    }
    if (why_size > 0) {
        const size_t n = std::min(error.size(), why_size - 1);
        std::memcpy(why, error.data(), n);
        why[n] = '\0';
    }
    return result;
}
