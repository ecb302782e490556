// ripple-tool import: an image file in, a picture file out.
#include <cstdio>
#include <string>

#include "tool/atomic_file.h"
#include "tool/cli.h"
#include "tool/import.h"
#include "tool/tool.h"

namespace {

const char* const import_usage =
    "usage: ripple-tool import IMAGE [-o FILE] [--fit cover|contain|stretch] [--no-dither]\n"
    "                          [--force]\n"
    "\n"
    "Turns an image (PNG, JPEG, GIF's first frame, BMP, TIFF, WebP, ...) into a picture\n"
    "file for the demo: scaled to 320 x 200 for the 4:3 screen (pixels 1.2 times as tall as\n"
    "wide, so a 4:3 photo fills it undistorted), averaged where it shrinks, then 256 colours\n"
    "of 6-bit DAC values, ordered from dark to light.\n"
    "\n"
    "  -o FILE        picture file to write (default piccy.raw)\n"
    "  --fit cover    fill the screen, cropping what overflows, centred (default)\n"
    "  --fit contain  show the whole image, centred, the rest black (palette index 0)\n"
    "  --fit stretch  the whole image on the whole screen, whatever its shape\n"
    "  --no-dither    map every pixel to its nearest colour (dithering is on by default)\n"
    "  --force        replace FILE if it exists\n"
    "\n"
    "example: ripple-tool import holiday.jpg --fit contain -o piccy.raw\n";

// Larger files are refused unread.
constexpr size_t max_image_file_bytes = size_t(1) << 30;

} // namespace

int import_command(int argc, char** argv) {
    std::string image_path, out_path = "piccy.raw";
    Fit fit = Fit::cover;
    bool dither = true, force = false;
    for (int i = 0; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("%s", import_usage);
            return 0;
        } else if (arg == "-o" && i + 1 < argc) {
            out_path = argv[++i];
        } else if (arg == "--fit" && i + 1 < argc) {
            const std::string mode = argv[++i];
            if (mode == "cover")
                fit = Fit::cover;
            else if (mode == "contain")
                fit = Fit::contain;
            else if (mode == "stretch")
                fit = Fit::stretch;
            else
                return bad_arguments("import", "--fit takes cover, contain or stretch",
                                     import_usage);
        } else if (arg == "--no-dither") {
            dither = false;
        } else if (arg == "--force") {
            force = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return bad_arguments("import", "unexpected argument '" + arg + "'", import_usage);
        } else if (image_path.empty()) {
            image_path = arg;
        } else {
            return bad_arguments("import", "more than one image given", import_usage);
        }
    }
    if (image_path.empty())
        return bad_arguments("import", "IMAGE is required", import_usage);
    if (!force && output_exists(out_path))
        return file_error(out_path, "already exists (--force replaces it)");

    std::string contents, error;
    if (!read_file_start(image_path, max_image_file_bytes + 1, contents, error))
        return file_error(image_path, error);
    if (contents.size() > max_image_file_bytes)
        return file_error(image_path, "too large to decode (over 1 GiB)");
    std::vector<uint8_t> picture_file;
    if (!import_image(contents.data(), contents.size(), fit, dither, picture_file, error))
        return file_error(image_path, error);
    return write_output(out_path, picture_file, force);
}
