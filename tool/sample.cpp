// ripple-tool sample: draws the bundled picture.
#include <cstdio>
#include <string>

#include "pipeline/quantise.h"
#include "tool/cli.h"
#include "tool/indexed_image.h"
#include "tool/output_file.h"
#include "tool/sample_scene.h"
#include "tool/tool.h"

namespace {

const char* const sample_usage =
    "usage: ripple-tool sample [-o FILE] [--force]\n"
    "\n"
    "Draws the demo's bundled picture (a ray-traced scene of our own) and writes it as a\n"
    "picture file: 64,000 palette indices, then 256 colours of 6-bit DAC values.\n"
    "\n"
    "  -o FILE    output file (default piccy.raw); - for stdout, a FIFO or a character\n"
    "             device is written in place\n"
    "  --force    replace FILE if it exists\n"
    "\n"
    "example: ripple-tool sample -o assets/piccy.raw --force\n";

} // namespace

// Plans the output and checks its room before drawing, so a refused path or a full disk is
// reported without the work of rendering the scene.
int sample_command(int argc, char** argv) {
    OutputOptions output{"piccy.raw"};
    Arguments args(argc, argv, {"-o"}, {"--force", "--help", "-h"});
    while (args.next()) {
        // --help counts as an option that was handled, so it has to be told apart through
        // output.help.
        if (output_option(args, sample_usage, output)) {
            if (output.help)
                return 0;
        } else {
            return bad_arguments("sample", "unexpected argument '" + args.value() + "'",
                                 sample_usage);
        }
    }
    if (!args.why().empty())
        return bad_arguments("sample", args.why(), sample_usage);
    OutputTarget target;
    // The order matters: plan_output() fills in the target that output_has_room() then examines.
    if (!plan_output(output, target) || !output_has_room(target, picture_file_bytes))
        return 1;
    std::string error;
    std::vector<uint8_t> picture_file;
    // The whole picture is built in memory first. If this step fails, the output has not been
    // opened and an existing file is unchanged.
    if (!quantise_picture(draw_sample_scene().data(), true, nullptr, picture_file, error)) {
        std::fprintf(stderr, "ripple-tool sample: %s\n", error.c_str());
        return 1;
    }
    // The result is already an exit status, 0 or 1, with any message printed.
    return write_output(target, picture_file);
}
