// ripple-tool import: an image file in, a picture file out.
#include <string>

#include "tool/cli.h"
#include "tool/import.h"
#include "tool/indexed_image.h"
#include "tool/input_file.h"
#include "tool/output_file.h"
#include "tool/tool.h"

namespace {

// The defaults named in this text are not taken from default_fit, default_dither or the output
// path set in import_command(); they have to be changed together.
const char* const import_usage =
    "usage: ripple-tool import IMAGE [-o FILE] [--fit cover|contain|stretch] [--no-dither]\n"
    "                          [--force]\n"
    "\n"
    "Turns an image (JPEG, PNG, GIF's first frame, WebP, TIFF, BMP, PNM, SVG) into a picture\n"
    "file for the demo: turned upright by its EXIF orientation, converted to sRGB from its\n"
    "ICC profile or from CMYK, scaled to 320 x 200 for the 4:3 screen (pixels 1.2 times as\n"
    "tall as wide, so a 4:3 photo fills it undistorted), averaged where it shrinks, then 256\n"
    "colours of 6-bit DAC values, ordered from dark to light. A truncated or damaged image is\n"
    "refused; a large one is shrunk while it is read, so memory stays small.\n"
    "\n"
    "  IMAGE          the image file; - reads stdin\n"
    "  -o FILE        picture file to write (default piccy.raw); - for stdout, a FIFO or a\n"
    "                 character device is written in place\n"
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

// Works from cheap checks to costly ones: the arguments, then the output's plan and room, then
// reading, decoding and writing.
int import_command(int argc, char** argv) {
    OutputOptions output{"piccy.raw"};
    std::string image_path;
    Fit fit = default_fit;
    bool dither = default_dither, image_given = false;
    Arguments args(argc, argv, {"-o", "--fit"}, {"--no-dither", "--force", "--help", "-h"});
    while (args.next()) {
        const std::string& option = args.option();
        // The order of the tests matters: whatever no earlier branch claims is taken as IMAGE, so
        // a new option needs its branch above that one.
        if (output_option(args, import_usage, output)) {
            if (output.help)
                return 0;
        } else if (option == "--fit") {
            // The match is exact, so "Cover" or an empty value is refused.
            const std::string& mode = args.value();
            if (mode == "cover")
                fit = Fit::cover;
            else if (mode == "contain")
                fit = Fit::contain;
            else if (mode == "stretch")
                fit = Fit::stretch;
            else
                return bad_arguments("import", "--fit takes cover, contain or stretch",
                                     import_usage);
        } else if (option == "--no-dither") {
            dither = false;
        } else if (!image_given) {
            image_path = args.value();
            // A flag of its own, because an empty string is also an operand: it counts as given,
            // and a second one is still refused.
            image_given = true;
        } else {
            return bad_arguments("import", "more than one image given", import_usage);
        }
    }
    if (!args.why().empty())
        return bad_arguments("import", args.why(), import_usage);
    if (!image_given)
        return bad_arguments("import", "IMAGE is required", import_usage);

    OutputTarget target;
    // The size of a picture file is fixed at 64,000 + 768 bytes, so the room can be checked before
    // the image is read, and a refused output costs no decoding.
    if (!plan_output(output, target) || !output_has_room(target, picture_file_bytes))
        return 1;
    std::string contents, error;
    // One byte more than the limit is asked for, so that a file of exactly 1,073,741,824 bytes
    // passes while a longer one shows itself by that extra byte, without being read to its end.
    if (!read_file_start(image_path, max_image_file_bytes + 1, contents, error))
        return file_error(image_path, error);
    if (contents.size() > max_image_file_bytes)
        return file_error(image_path, "too large to decode (over 1 GiB)");
    std::vector<uint8_t> picture_file;
    if (!import_image(contents.data(), contents.size(), fit, dither, picture_file, error))
        return file_error(image_path, error);
    // The output file is opened only here, once the whole picture is in memory. write_output()
    // prints its own error, and its 0 or 1 becomes the exit status.
    return write_output(target, picture_file);
}
