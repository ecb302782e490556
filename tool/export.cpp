// ripple-tool export: a picture file as a PNG, as the display shows it.
#include <optional>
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

// Arguments are parsed and checked in full before the picture is read, so a usage mistake costs no
// file access. The status is 0 on success or help, 1 for a file problem and 2 for bad arguments.
int export_command(int argc, char** argv) {
    OutputOptions output;
    // Stays empty until an operand is given, which keeps "none given" apart from a name and lets
    // the default apply later.
    std::optional<std::string> picture_path;
    OutputShape shape;
    Arguments args(argc, argv, {"-o", "--scale"}, {"--aspect", "--force", "--help", "-h"});
    while (args.next()) {
        std::string why;
        // Each handler claims only what it knows and passes the rest on. Help ends the command at
        // once, so later arguments are not looked at.
        if (output_option(args, export_usage, output)) {
            if (output.help)
                return 0;
        } else if (shape_option(args, shape, why)) {
            // The option was one of the shape options, but its value was wrong.
            if (!why.empty())
                return bad_arguments("export", why, export_usage);
        } else if (!picture_operand(args, picture_path)) {
            return bad_arguments("export", "more than one picture given", export_usage);
        }
    }
    // next() also returns false on a mistake, so the end of the loop alone does not mean success.
    if (!args.why().empty())
        return bad_arguments("export", args.why(), export_usage);
    if (output.path.empty())
        return bad_arguments("export", "-o OUT.png is required", export_usage);

    std::vector<uint8_t> picture;
    OutputTarget target;
    // The size bound follows from the shape alone, so it is known before any image is built.
    if (!read_picture_for_output(picture_path.value_or("piccy.raw"), output,
                                 png_size_bound(output_width(shape), output_height(shape)), picture,
                                 target))
        return 1;
    // The palette follows the 64000 pixels directly.
    const IndexedImage image = shape_frame(picture.data(), picture.data() + 64000, shape);
    std::string error;
    if (!write_png(target, image, error))
        return file_error(output.path, error);
    return 0;
}
