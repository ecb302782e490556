// ripple-tool sample: draws the bundled picture.
#include <cstdio>
#include <string>

#include "tool/cli.h"
#include "tool/quantise.h"
#include "tool/sample_scene.h"
#include "tool/tool.h"

namespace {

const char* const sample_usage =
    "usage: ripple-tool sample [-o FILE] [--force]\n"
    "\n"
    "Draws the demo's bundled picture (a ray-traced scene of our own) and writes it as a\n"
    "picture file: 64,000 palette indices, then 256 colours of 6-bit DAC values.\n"
    "\n"
    "  -o FILE    output file (default piccy.raw)\n"
    "  --force    replace FILE if it exists\n"
    "\n"
    "example: ripple-tool sample -o assets/piccy.raw --force\n";

} // namespace

int sample_command(int argc, char** argv) {
    std::string out_path = "piccy.raw";
    bool force = false;
    for (int i = 0; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("%s", sample_usage);
            return 0;
        } else if (arg == "-o" && i + 1 < argc) {
            out_path = argv[++i];
        } else if (arg == "--force") {
            force = true;
        } else {
            return bad_arguments("sample", "unexpected argument '" + arg + "'", sample_usage);
        }
    }
    if (!force && output_exists(out_path))
        return file_error(out_path, "already exists (--force replaces it)");
    std::vector<uint8_t> picture_file;
    std::string error;
    if (!quantise_picture(draw_sample_scene().data(), true, nullptr, picture_file, error)) {
        std::fprintf(stderr, "ripple-tool sample: %s\n", error.c_str());
        return 1;
    }
    return write_output(out_path, picture_file, force);
}
