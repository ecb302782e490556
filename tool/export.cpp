// ripple-tool export: a picture file as a PNG, as the display shows it.
#include <cstdio>
#include <string>

#include "tool/cli.h"
#include "tool/indexed_image.h"
#include "tool/output_file.h"
#include "tool/tool.h"

namespace {

const char* const export_usage =
    "usage: ripple-tool export [PICTURE] -o OUT.png [--scale N] [--aspect] [--force]\n"
    "\n"
    "Writes a picture file as a PNG with its palette, each 6-bit DAC value shown as the\n"
    "display shows it (63 is full brightness).\n"
    "\n"
    "  PICTURE    picture file of 64,768 bytes (default piccy.raw; - reads stdin)\n"
    "  -o FILE    the PNG to write; - for stdout, a FIFO or a character device is written\n"
    "             in place\n"
    "  --scale N  every pixel becomes N x N (1 to 8, default 1)\n"
    "  --aspect   rows 1.2 times as tall, as on the 4:3 display (320 x 240 at scale 1;\n"
    "             exact at scale 5, nearest row otherwise)\n"
    "  --force    replace FILE if it exists\n"
    "\n"
    "example: ripple-tool export assets/piccy.raw -o piccy.png --scale 5 --aspect\n";

} // namespace

int export_command(int argc, char** argv) {
    std::string picture_path, out_path;
    OutputShape shape;
    bool force = false, picture_given = false;
    Arguments args(argc, argv, {"-o", "--scale"}, {"--aspect", "--force", "--help", "-h"});
    while (args.next()) {
        const std::string& option = args.option();
        std::string why;
        if (option == "--help" || option == "-h") {
            std::printf("%s", export_usage);
            return 0;
        } else if (option == "-o") {
            out_path = args.value();
        } else if (option == "--force") {
            force = true;
        } else if (shape_option(args, shape, why)) {
            if (!why.empty())
                return bad_arguments("export", why, export_usage);
        } else if (!picture_given) {
            picture_path = args.value();
            picture_given = true;
        } else {
            return bad_arguments("export", "more than one picture given", export_usage);
        }
    }
    if (!args.why().empty())
        return bad_arguments("export", args.why(), export_usage);
    if (out_path.empty())
        return bad_arguments("export", "-o OUT.png is required", export_usage);
    if (!picture_given)
        picture_path = "piccy.raw";

    std::string error;
    OutputTarget target;
    if (!plan_file_output(out_path, force, target, error))
        return file_error(out_path, error);
    std::vector<uint8_t> picture;
    if (!read_picture(picture_path, picture, error))
        return file_error(picture_path, error);
    target.bytes = png_size_bound(output_width(shape), output_height(shape));
    target.files = 1;
    std::string failed;
    if (!outputs_fit({target}, failed, error))
        return file_error(failed, error);
    const IndexedImage image = shape_frame(picture.data(), picture.data() + 64000, shape);
    if (!write_png(target, image, error))
        return file_error(out_path, error);
    return 0;
}
