// Converting an image file's contents to a picture file, where the build has an image module
// (picture_import.cpp loads it) and where it has none (picture_no_import.cpp).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace desktop {

enum class Conversion {
    converted, // picture holds the picture file
    not_image, // no image format the build reads: the bytes are a picture file themselves
    failed,    // an image, but one that cannot be used: why says why
};

Conversion convert_image(const std::string& contents, std::vector<uint8_t>& picture,
                         std::string& why);
// Whether the contents start as a common image format does (picture_signature.cpp).
bool looks_like_image(const std::string& contents);

} // namespace desktop
