// A build with no image library: images are refused, anything else is a picture file.
#include "machine/desktop/picture_import.h"

namespace desktop {

Conversion convert_image(const std::string& contents, std::vector<uint8_t>&, std::string& why) {
    if (!looks_like_image(contents))
        return Conversion::not_image;
    why = "an image, which this build does not convert: make a picture file of it with "
          "ripple-tool import";
    return Conversion::failed;
}

} // namespace desktop
