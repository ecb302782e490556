// The common image formats told from a picture file by their first bytes, for builds and
// installs that cannot convert them: a photo is refused rather than shown as noise.
#include <cstring>

#include "machine/desktop/picture_import.h"

namespace {

bool starts_with(const std::string& contents, const char* signature, size_t length) {
    return contents.size() >= length && std::memcmp(contents.data(), signature, length) == 0;
}

} // namespace

namespace desktop {

bool looks_like_image(const std::string& contents) {
    return starts_with(contents, "\x89PNG\r\n\x1a\n", 8) ||
           starts_with(contents, "\xff\xd8\xff", 3) || starts_with(contents, "GIF8", 4) ||
           (starts_with(contents, "RIFF", 4) && contents.size() >= 12 &&
            std::memcmp(contents.data() + 8, "WEBP", 4) == 0) ||
           starts_with(contents, "II*\0", 4) || starts_with(contents, "MM\0*", 4);
}

} // namespace desktop
