// Images decoded by ripple-tool import's libvips decoder and converted by the picture
// pipeline, with import's defaults.
#include "machine/desktop/picture_import.h"

#include "pipeline/picture_pipeline.h"
#include "tool/import.h"

namespace desktop {

Conversion convert_image(const std::string& contents, std::vector<uint8_t>& picture,
                         std::string& why) {
    if (import_image(contents.data(), contents.size(), default_fit, default_dither, picture, why))
        return Conversion::converted;
    // What no decoder claims (an empty file too) is taken as a picture file.
    if (why.find("not a format that import reads") != std::string::npos ||
        why.find("the file is empty") != std::string::npos)
        return Conversion::not_image;
    return Conversion::failed;
}

} // namespace desktop
