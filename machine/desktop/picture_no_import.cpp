// A build with no image library: the common image formats are told from a picture file by
// their first bytes and refused, so that a photo is not shown as noise.
#include <cstring>

#include "machine/desktop/picture_import.h"

namespace desktop {

namespace {

bool starts_with(const std::string& contents, const char* signature, size_t length) {
    return contents.size() >= length && std::memcmp(contents.data(), signature, length) == 0;
}

} // namespace

Conversion convert_image(const std::string& contents, std::vector<uint8_t>&, std::string& why) {
    const bool image = starts_with(contents, "\x89PNG\r\n\x1a\n", 8) ||
                       starts_with(contents, "\xff\xd8\xff", 3) ||
                       starts_with(contents, "GIF8", 4) ||
                       (starts_with(contents, "RIFF", 4) && contents.size() >= 12 &&
                        std::memcmp(contents.data() + 8, "WEBP", 4) == 0) ||
                       starts_with(contents, "II*\0", 4) || starts_with(contents, "MM\0*", 4);
    if (!image)
        return Conversion::not_image;
    why = "an image, which this build does not convert: make a picture file of it with "
          "ripple-tool import";
    return Conversion::failed;
}

} // namespace desktop
