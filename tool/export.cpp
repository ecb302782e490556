// ripple-tool export: a picture file as a PNG, as the display shows it.
#include <cstdio>
#include <string>

#include "tool/atomic_file.h"
#include "tool/cli.h"
#include "tool/indexed_image.h"
#include "tool/tool.h"

namespace {

const char* const export_usage =
    "usage: ripple-tool export [PICTURE] -o OUT.png [--scale N] [--aspect]\n"
    "\n"
    "Writes a picture file as a PNG with its palette, each 6-bit DAC value shown as the\n"
    "display shows it (63 is full brightness).\n"
    "\n"
    "  PICTURE    picture file (default piccy.raw)\n"
    "  -o FILE    the PNG to write (replaced if it exists)\n"
    "  --scale N  every pixel becomes N x N (1 to 8, default 1)\n"
    "  --aspect   rows 1.2 times as tall, as on the 4:3 display (320 x 240 at scale 1;\n"
    "             exact at scale 5, nearest row otherwise)\n"
    "\n"
    "example: ripple-tool export assets/piccy.raw -o piccy.png --scale 5 --aspect\n";

} // namespace

bool parse_shape_option(int argc, char** argv, int& i, OutputShape& shape, bool& bad_scale) {
    const std::string arg = argv[i];
    bad_scale = false;
    if (arg == "--aspect") {
        shape.aspect = true;
        return true;
    }
    if (arg == "--scale" && i + 1 < argc) {
        long scale = 0;
        if (!parse_number(argv[++i], 1, max_output_scale, scale))
            bad_scale = true;
        shape.scale = static_cast<int>(scale);
        return true;
    }
    return false;
}

bool read_picture(const std::string& path, std::vector<uint8_t>& picture, std::string& error) {
    std::string contents;
    if (!read_file_start(path, picture_file_bytes, contents, error))
        return false;
    if (contents.size() < 64000) {
        error = "not a picture file (" + std::to_string(contents.size()) +
                " bytes; a picture file has 64,768)";
        return false;
    }
    // As the demo loads it: palette entries the file does not reach stay black.
    picture.assign(picture_file_bytes, 0);
    std::copy(contents.begin(), contents.end(), picture.begin());
    return true;
}

int export_command(int argc, char** argv) {
    std::string picture_path, out_path;
    OutputShape shape;
    for (int i = 0; i < argc; i++) {
        const std::string arg = argv[i];
        bool bad_scale = false;
        if (arg == "--help" || arg == "-h") {
            std::printf("%s", export_usage);
            return 0;
        } else if (arg == "-o" && i + 1 < argc) {
            out_path = argv[++i];
        } else if (parse_shape_option(argc, argv, i, shape, bad_scale)) {
            if (bad_scale)
                return bad_arguments("export", "--scale takes a whole number from 1 to 8",
                                     export_usage);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return bad_arguments("export", "unexpected argument '" + arg + "'", export_usage);
        } else if (picture_path.empty()) {
            picture_path = arg;
        } else {
            return bad_arguments("export", "more than one picture given", export_usage);
        }
    }
    if (out_path.empty())
        return bad_arguments("export", "-o OUT.png is required", export_usage);
    if (picture_path.empty())
        picture_path = "piccy.raw";

    std::vector<uint8_t> picture;
    std::string error;
    if (!read_picture(picture_path, picture, error))
        return file_error(picture_path, error);
    const IndexedImage image = shape_frame(picture.data(), picture.data() + 64000, shape);
    if (!write_png(out_path, image, error))
        return file_error(out_path, error);
    return 0;
}
