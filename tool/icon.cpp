// ripple-tool icon: a square application icon, the middle of the screen with rings on it.
#include <optional>
#include <string>
#include <vector>

#include "machine/scripted/scripted.h"
#include "tool/cli.h"
#include "tool/indexed_image.h"
#include "tool/tool.h"

namespace {

// The range and default of --size are plain text here and are set again in icon_command(), so a
// change to one needs the other.
const char* const icon_usage =
    "usage: ripple-tool icon [PICTURE] -o OUT.png [--size N] [--force]\n"
    "\n"
    "Writes a square PNG icon: the middle of the screen after some passes of the demo with\n"
    "the pointer in the middle, in the 4:3 display's proportions.\n"
    "\n"
    "  PICTURE    picture file of 64,768 bytes (default piccy.raw; - reads stdin)\n"
    "  -o FILE    the PNG to write; - for stdout, a FIFO or a character device is written\n"
    "             in place\n"
    "  --size N   width and height in pixels (16 to 512, default 256)\n"
    "  --force    replace FILE if it exists\n"
    "\n"
    "example: ripple-tool icon assets/piccy.raw -o ripple.png --size 128\n";

// Enough passes for the first rings to have spread over the square.
constexpr uint64_t icon_passes = 24;
// A square on the 4:3 display: all 200 rows are 240 display units tall, as are 240 columns.
constexpr int square_columns = 240;
// This comes to 40, so the square takes columns 40 to 279 and drops 40 on either side.
constexpr int first_column = (320 - square_columns) / 2;

IndexedImage icon_image(const std::vector<uint8_t>& frame, const uint8_t* palette6, int size) {
    IndexedImage image;
    image.width = image.height = size;
    image.pixels.resize(static_cast<size_t>(size) * size);
    // Each icon pixel takes the screen pixel under its centre.
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            // Both halves of the fraction are doubled to keep the half pixel of the centre in
            // whole numbers. At size 256, y = 0 gives 200 / 512 = 0 and y = 255 gives 102,200 /
            // 512 = 199. As 2 * y + 1 stays below 2 * size, row 200 is never reached.
            const int row = (2 * y + 1) * 200 / (2 * size);
            // The scaled part runs from 0 to 239, so at size 256 the last x gives 40 + 239 = 279.
            const int column = first_column + (2 * x + 1) * square_columns / (2 * size);
            image.pixels[static_cast<size_t>(y) * size + x] = frame[row * 320 + column];
        }
    image.palette.resize(768);
    for (int i = 0; i < 768; i++)
        image.palette[i] = dac_level(palette6[i]);
    return image;
}

} // namespace

int icon_command(int argc, char** argv) {
    OutputOptions output;
    std::optional<std::string> picture_path;
    long size = 256;
    Arguments args(argc, argv, {"-o", "--size"}, {"--force", "--help", "-h"});
    while (args.next()) {
        if (output_option(args, icon_usage, output)) {
            if (output.help)
                return 0;
        } else if (args.option() == "--size") {
            // The limits also make the later casts to int exact and keep the image to at most 512
            // x 512 = 262,144 pixels.
            if (!parse_number(args.value(), 16, 512, size))
                return bad_arguments("icon", "--size takes a whole number from 16 to 512",
                                     icon_usage);
        } else if (!picture_operand(args, picture_path)) {
            return bad_arguments("icon", "more than one picture given", icon_usage);
        }
    }
    // Tested before the missing -o, so that a fault in the arguments is reported ahead of an
    // option that was never reached.
    if (!args.why().empty())
        return bad_arguments("icon", args.why(), icon_usage);
    if (output.path.empty())
        return bad_arguments("icon", "-o OUT.png is required", icon_usage);

    std::vector<uint8_t> picture;
    OutputTarget target;
    if (!read_picture_for_output(picture_path.value_or("piccy.raw"), output,
                                 png_size_bound(int(size), int(size)), picture, target))
        return 1;
    scripted::Script script;
    script.passes = icon_passes;
    script.picture = picture;
    script.keep_frames = false;
    std::vector<uint8_t> last(64000);
    // Each frame overwrites the one before, so after run() this holds the last one; that is why
    // the script need not keep frames.
    script.on_frame = [&](const uint8_t* frame) { last.assign(frame, frame + 64000); };
    scripted::run(script);
    // The palette's 768 bytes follow the 64,000 pixel indices in the picture file.
    const IndexedImage image = icon_image(last, picture.data() + 64000, static_cast<int>(size));
    std::string error;
    if (!write_png(target, image, error))
        return file_error(output.path, error);
    return 0;
}
