// The picture pipeline for the page: a worker (page/picture_worker.js) hands over the pixels
// the browser decoded and takes back a picture file, or the reason there is none.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/picture_pipeline.h"

namespace {

std::vector<uint8_t> picture_file;
std::string error;

} // namespace

extern "C" {

// rgba: width x height pixels, 4 bytes each, rows packed. 1 when converted_picture() holds
// the 64,768 bytes, 0 when conversion_error() says why not.
EMSCRIPTEN_KEEPALIVE int convert_pixels(const uint8_t* rgba, int width, int height) {
    picture_file.clear();
    error.clear();
    return picture_from_pixels(rgba, width, height, size_t(width) * 4, default_fit, default_dither,
                               picture_file, error)
               ? 1
               : 0;
}

EMSCRIPTEN_KEEPALIVE const uint8_t* converted_picture() {
    return picture_file.data();
}

EMSCRIPTEN_KEEPALIVE const char* conversion_error() {
    return error.c_str();
}
}
