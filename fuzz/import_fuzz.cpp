// Any bytes as an image file for import: either a picture file of the right size with
// palette values 0..63, or a refusal with a one-line reason. Never a crash, never a hang.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tool/import.h"

namespace {

// Enough for every image the corpus grows into, small enough that an image claiming to be
// huge is refused quickly instead of being decoded.
constexpr size_t max_pixels = 4'000'000;

[[noreturn]] void fault(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "import fuzz: %s%s\n", what, detail.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The options come from the length, so that each input always takes the same path.
    const Fit fit = size % 3 == 0 ? Fit::cover : size % 3 == 1 ? Fit::contain : Fit::stretch;
    const bool dither = size / 3 % 2 == 0;
    std::vector<uint8_t> picture_file;
    std::string error;
    if (import_image(data, size, fit, dither, picture_file, error, max_pixels)) {
        if (picture_file.size() != 64768)
            fault("the picture file is not 64,768 bytes long");
        for (size_t i = 64000; i < picture_file.size(); i++)
            if (picture_file[i] > 63)
                fault("a palette value is above 63");
    } else {
        if (error.empty())
            fault("a refusal without a reason");
        if (error.find('\n') != std::string::npos)
            fault("a reason of more than one line: ", error);
    }
    return 0;
}
