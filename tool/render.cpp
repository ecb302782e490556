// ripple-tool render: the demo's own program flow on the scripted machine, frames to a file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "effect/effect.h"
#include "machine/scripted/scripted.h"
#include "tool/cleanup.h"
#include "tool/cli.h"
#include "tool/gif_writer.h"
#include "tool/output_file.h"
#include "tool/png_directory.h"
#include "tool/tool.h"

namespace {

const char* const render_usage =
    "usage: ripple-tool render [--picture FILE] [--mouse X,Y]... [--frames N] [--raw OUT]\n"
    "                          [--png DIR] [--gif FILE] [--scale N] [--aspect] [--force]\n"
    "\n"
    "Runs the demo's own program flow on a scripted machine and writes the video memory\n"
    "after each pass of the frame loop: at least one of --raw, --png, --gif.\n"
    "\n"
    "  --picture FILE  picture file of 64,768 bytes (default piccy.raw; - reads stdin)\n"
    "  --mouse X,Y     the mouse position of one pass in driver units, 0 to 65535 each;\n"
    "                  give it once per pass, the last one repeats (default 320,100)\n"
    "  --frames N      passes before Esc (default 1; at least 1 with --gif)\n"
    "  --raw OUT       N x 64,000 bytes of palette indices, border included\n"
    "  --png DIR       one PNG per frame, DIR/frame-00001.png on; DIR is new or empty\n"
    "  --gif FILE      an animated GIF with the picture's palette, looping; each frame is\n"
    "                  shown 2/100 s, as near as GIF comes to the display's 70 Hz\n"
    "  --scale N       PNG and GIF pixels become N x N (1 to 8, default 1)\n"
    "  --aspect        PNG and GIF rows 1.2 times as tall, as on the 4:3 display\n"
    "  --force         replace existing --raw and --gif files, and the frame-*.png of DIR\n"
    "\n"
    "Files appear whole once every frame is written, or not at all (an interrupted run\n"
    "leaves nothing). OUT or FILE may be - (stdout), a FIFO or a character device: written\n"
    "as the frames come, never replaced. A run that cannot fit the free space of its file\n"
    "systems is refused before it starts (PNG and GIF frames are counted at their largest).\n"
    "\n"
    "example: ripple-tool render --picture assets/piccy.raw --frames 140 --mouse 100,60 \\\n"
    "             --gif ripple.gif --scale 2 --aspect\n";

// Splits at the first comma: "100,60" gives x 100 and y 60. The limit of 65535 is what lets both
// casts to uint16_t keep the value, and the position is written only when both halves parse.
bool parse_position(const std::string& text, scripted::MousePosition& at) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    long x, y;
    if (!parse_number(text.substr(0, comma), 0, 65535, x) ||
        !parse_number(text.substr(comma + 1), 0, 65535, y))
        return false;
    at = {static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
    return true;
}

// Arguments of render that are not what it takes: the usage, exit status 2.
int bad_arguments(const std::string& why) {
    // The leading :: reaches the shared three-argument function, which this namesake would
    // otherwise hide.
    return ::bad_arguments("render", why, render_usage);
}

// Shows how far a long run has got, when someone is watching.
class Progress {
  public:
    // Shown only for more than 25 frames and when standard error is a terminal. The counter goes
    // there because standard output may be carrying the frames themselves.
    explicit Progress(uint64_t frames) : frames_(frames), shown_(frames > 25 && isatty(2)) {}
    void frame_done(uint64_t done) {
        // Every tenth frame and the last: a run of 45 frames shows 10, 20, 30, 40 and 45. The
        // carriage return makes each count overwrite the one before.
        if (shown_ && (done % 10 == 0 || done == frames_))
            std::fprintf(stderr, "\rripple-tool render: frame %llu of %llu",
                         (unsigned long long)done, (unsigned long long)frames_);
    }
    ~Progress() {
        if (shown_)
            std::fprintf(stderr, "\n");
    }

  private:
    uint64_t frames_;
    bool shown_;
};

// The outputs of a run, in the order --raw, --gif, --png, each with its option's name.
struct Outputs {
    // Parallel to options: entry i of both belongs to the same output, which clash() relies on to
    // name the options. Only plan() adds to them, and only after planning succeeded.
    std::vector<OutputTarget> targets;
    std::vector<const char*> options;

    // Plans one; false after the one-line message.
    bool plan(const char* option, const std::string& path, bool folder, bool force, uint64_t bytes,
              uint64_t files) {
        OutputTarget target;
        std::string error;
        if (!(folder ? plan_folder_output(path, force, target, error)
                     : plan_file_output(path, force, target, error))) {
            file_error(path, error);
            return false;
        }
        // Planning settles only where an output goes; these two figures are what outputs_fit()
        // later adds up against the free space.
        target.bytes = bytes;
        target.files = files;
        targets.push_back(target);
        options.push_back(option);
        return true;
    }
    // "--raw and --gif name the same file ('x')", or empty when each has its own.
    std::string clash() const {
        const SharedOutput shared = shared_output(targets);
        if (shared.second < 0)
            return {};
        return std::string(options[shared.first]) + " and " + options[shared.second] +
               " name the same file ('" + targets[shared.second].path + "')";
    }
};

} // namespace

// Runs in stages, each able to end the command before the next begins: parse the arguments, plan
// the outputs, read the picture, check the space, open the outputs, run the program, commit.
// Returning early is enough to clean up, since the writers are locals whose destructors drop what
// was not committed.
int render_command(int argc, char** argv) {
    std::string picture_path = "piccy.raw";
    std::string raw_path, png_path, gif_path;
    std::vector<scripted::MousePosition> mouse;
    uint64_t frames = 1;
    OutputShape shape;
    bool force = false;
    Arguments args(argc, argv,
                   {"--picture", "--raw", "--png", "--gif", "--mouse", "--frames", "--scale"},
                   {"--aspect", "--force", "--help", "-h"});
    while (args.next()) {
        const std::string& option = args.option();
        std::string why;
        if (option == "--help" || option == "-h") {
            std::printf("%s", render_usage);
            return 0;
        } else if (option == "--picture") {
            picture_path = args.value();
        } else if (option == "--raw") {
            raw_path = args.value();
        } else if (option == "--png") {
            png_path = args.value();
        } else if (option == "--gif") {
            gif_path = args.value();
        } else if (option == "--mouse") {
            scripted::MousePosition at;
            if (!parse_position(args.value(), at))
                return bad_arguments("--mouse takes X,Y with each 0 to 65535");
            mouse.push_back(at);
        } else if (option == "--frames") {
            long count;
            // Zero is allowed here and refused further down only for a GIF. At the upper limit the
            // raw output comes to 100,000,000 x 64,000 = 6.4 x 10^12 bytes, well within uint64_t.
            if (!parse_number(args.value(), 0, 100000000, count))
                return bad_arguments("--frames takes a whole number from 0 to 100000000");
            frames = static_cast<uint64_t>(count);
        } else if (option == "--force") {
            // shape_option() returns true for an option it recognises even when the value is bad,
            // and then reports through why; that is why a true result still needs the check
            // inside.
            force = true;
        } else if (shape_option(args, shape, why)) {
            if (!why.empty())
                return bad_arguments(why);
        } else {
            return bad_arguments("unexpected argument '" + args.value() + "'");
        }
    }
    if (!args.why().empty())
        return bad_arguments(args.why());
    if (raw_path.empty() && png_path.empty() && gif_path.empty())
        return bad_arguments("--raw OUT, --png DIR or --gif FILE is required");
    if (!gif_path.empty() && frames == 0)
        return bad_arguments("--gif needs --frames of at least 1 (a GIF of no frames is no image)");

    // Where every output goes, before anything is read or written.
    const int width = output_width(shape), height = output_height(shape);
    // The order of these calls fixes the order of the targets, and the opening code below depends
    // on it. The || chain stops at the first output that cannot be planned. For --png the file
    // count is frames + 1, the extra one being the folder itself: 140 frames count as 141.
    Outputs outputs;
    if ((!raw_path.empty() &&
         !outputs.plan("--raw", raw_path, false, force, frames * frame_bytes, 1)) ||
        (!gif_path.empty() && !outputs.plan("--gif", gif_path, false, force,
                                            gif_size_bound(width, height, frames), 1)) ||
        (!png_path.empty() && !outputs.plan("--png", png_path, true, force,
                                            frames * png_size_bound(width, height), frames + 1)))
        return 1;
    // Two outputs on one file would overwrite each other, so this is refused as a usage error
    // before the picture is read.
    if (const std::string clash = outputs.clash(); !clash.empty())
        return bad_arguments(clash);
    const std::vector<OutputTarget>& targets = outputs.targets;

    std::vector<uint8_t> picture;
    std::string error, failed;
    // Read before any output is opened, so an unusable picture leaves no temporary behind and
    // sends nothing to a stream.
    if (!read_picture(picture_path, picture, error))
        return file_error(picture_path, error);
    if (!outputs_fit(targets, failed, error))
        return file_error(failed, error);

    // Walks the targets in the order they were planned: raw, GIF, PNG. With only --gif and --png
    // given, the GIF takes entry 0 and the PNG folder entry 1. Reordering these blocks without the
    // planning above would hand an output the wrong target.
    size_t next = 0;
    std::optional<OutputFile> raw;
    if (!raw_path.empty()) {
        raw.emplace(targets[next++]);
        if (!raw->open())
            return file_error(raw_path, raw->error());
    }
    std::optional<GifWriter> gif;
    // The GIF needs its size and palette before the first real frame exists, so a frame of zeros
    // is put through the same shaping. The palette starts right after the frame_bytes of pixels in
    // the picture file.
    const IndexedImage blank =
        shape_frame(std::vector<uint8_t>(frame_bytes).data(), picture.data() + frame_bytes, shape);
    if (!gif_path.empty()) {
        gif.emplace(targets[next++]);
        if (!gif->open(blank.width, blank.height, blank.palette, gif_frame_delay))
            return file_error(gif_path, gif->error());
    }
    std::optional<PngDirectory> pngs;
    // Five digits serve up to 99,999 frames; 100,000 needs six and the limit of 100,000,000 needs
    // nine. One width for the whole run keeps the names in frame order when sorted.
    int digits = 5;
    for (uint64_t n = 100000; n <= frames; n *= 10)
        digits++;
    if (!png_path.empty()) {
        pngs.emplace(targets[next++]);
        if (!pngs->open(digits))
            return file_error(png_path, pngs->error());
    }

    // The first output that fails, and why; later frames are not written.
    std::string failed_path;
    std::string failure;
    uint64_t done = 0;
    Progress progress(frames);
    scripted::Script script;
    script.passes = frames;
    // With no --mouse the script's own default position is left as it is.
    if (!mouse.empty())
        script.mouse = mouse;
    script.picture = picture;
    // Frames are used up inside on_frame; held in memory, 10,000 of them would take 640 MB.
    script.keep_frames = false;
    script.log_passes = false;
    const uint8_t* palette6 = picture.data() + frame_bytes;
    // Captures by reference, which holds because run() is called while all these locals are alive.
    // The callback returns nothing, so a failure is kept in failed_path and looked at after the
    // run; until then the remaining passes go by without writing.
    script.on_frame = [&](const uint8_t* frame) {
        if (!failed_path.empty())
            return;
        // The raw output takes the frame unshaped: --scale and --aspect do not affect it.
        if (raw && !raw->write(frame, frame_bytes)) {
            failed_path = raw_path;
            failure = raw->error();
        }
        // Shaped once for both formats, and not at all when only --raw was asked for.
        if (failed_path.empty() && (pngs || gif)) {
            const IndexedImage image = shape_frame(frame, palette6, shape);
            if (pngs && !pngs->add_frame(image)) {
                failed_path = png_path;
                failure = pngs->error();
            } else if (gif && !gif->add_frame(image.pixels.data())) {
                failed_path = gif_path;
                failure = gif->error();
            }
        }
        progress.frame_done(++done);
    };
    const scripted::Run run = scripted::run(script);
    // Returns before any commit, so files still in their temporaries are never put in place; the
    // same goes for a failed write below.
    if (run.exit_status != 0) {
        std::fprintf(stderr, "ripple-tool: the program ended with status %d\n", run.exit_status);
        return 1;
    }
    if (!failed_path.empty())
        return file_error(failed_path, failure);
    // Every output is complete before any of them is put in place, and a signal waits
    // until all of them are.
    SignalBlocker blocked;
    if (gif && !gif->finish())
        return file_error(gif_path, gif->error());
    if (raw && !raw->commit())
        return file_error(raw_path, raw->error());
    if (pngs && !pngs->commit())
        return file_error(png_path, pngs->error());
    return 0;
}
