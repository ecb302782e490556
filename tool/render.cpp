// ripple-tool render: the demo's own program flow on the scripted machine, frames to a file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "effect/effect.h"
#include "machine/scripted/scripted.h"
#include "tool/atomic_file.h"
#include "tool/cli.h"
#include "tool/gif_writer.h"
#include "tool/png_directory.h"
#include "tool/tool.h"

namespace {

const char* const render_usage =
    "usage: ripple-tool render [--picture FILE] [--mouse X,Y]... [--frames N]\n"
    "                          [--raw OUT] [--png DIR] [--gif FILE] [--scale N] [--aspect]\n"
    "\n"
    "Runs the demo's own program flow on a scripted machine and writes the video memory\n"
    "after each pass of the frame loop: at least one of --raw, --png, --gif.\n"
    "\n"
    "  --picture FILE  picture file (default piccy.raw)\n"
    "  --mouse X,Y     the mouse position of one pass in driver units, 0 to 65535 each;\n"
    "                  give it once per pass, the last one repeats (default 320,100)\n"
    "  --frames N      passes before Esc (default 1)\n"
    "  --raw OUT       N x 64,000 bytes of palette indices, border included\n"
    "  --png DIR       one PNG per frame, DIR/frame-00001.png on (DIR is made if missing)\n"
    "  --gif FILE      an animated GIF with the picture's palette, looping; each frame is\n"
    "                  shown 2/100 s, as near as GIF comes to the display's 70 Hz\n"
    "  --scale N       PNG and GIF pixels become N x N (1 to 8, default 1)\n"
    "  --aspect        PNG and GIF rows 1.2 times as tall, as on the 4:3 display\n"
    "\n"
    "example: ripple-tool render --picture assets/piccy.raw --frames 140 --mouse 100,60 \\\n"
    "             --gif ripple.gif --scale 2 --aspect\n";

// GIF delays are in hundredths of a second.
constexpr int gif_frame_delay = 2;

bool parse_position(const char* text, scripted::MousePosition& at) {
    const char* comma = std::strchr(text, ',');
    if (!comma)
        return false;
    long x, y;
    if (!parse_number(std::string(text, comma).c_str(), 0, 65535, x) ||
        !parse_number(comma + 1, 0, 65535, y))
        return false;
    at = {static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
    return true;
}

// Arguments of render that are not what it takes: the usage, exit status 2.
int bad_arguments(const std::string& why) {
    return ::bad_arguments("render", why, render_usage);
}

// Shows how far a long run has got, when someone is watching.
class Progress {
  public:
    explicit Progress(uint64_t frames) : frames_(frames), shown_(frames > 25 && isatty(2)) {}
    void frame_done(uint64_t done) {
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

} // namespace

int render_command(int argc, char** argv) {
    std::string picture_path = "piccy.raw";
    std::string raw_path, png_path, gif_path;
    std::vector<scripted::MousePosition> mouse;
    uint64_t frames = 1;
    OutputShape shape;
    for (int i = 0; i < argc; i++) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        bool bad_scale = false;
        if (arg == "--help" || arg == "-h") {
            std::printf("%s", render_usage);
            return 0;
        } else if (arg == "--picture" && has_value) {
            picture_path = argv[++i];
        } else if (arg == "--raw" && has_value) {
            raw_path = argv[++i];
        } else if (arg == "--png" && has_value) {
            png_path = argv[++i];
        } else if (arg == "--gif" && has_value) {
            gif_path = argv[++i];
        } else if (arg == "--mouse" && has_value) {
            scripted::MousePosition at;
            if (!parse_position(argv[++i], at))
                return bad_arguments("--mouse takes X,Y with each 0 to 65535");
            mouse.push_back(at);
        } else if (arg == "--frames" && has_value) {
            long count;
            if (!parse_number(argv[++i], 0, 100000000, count))
                return bad_arguments("--frames takes a whole number");
            frames = static_cast<uint64_t>(count);
        } else if (parse_shape_option(argc, argv, i, shape, bad_scale)) {
            if (bad_scale)
                return bad_arguments("--scale takes a whole number from 1 to 8");
        } else {
            return bad_arguments("unexpected argument '" + arg + "'");
        }
    }
    if (raw_path.empty() && png_path.empty() && gif_path.empty())
        return bad_arguments("--raw OUT, --png DIR or --gif FILE is required");

    std::string contents, error;
    // The demo never reads past the palette, so neither does this.
    if (!read_file_start(picture_path, frame_bytes + palette_bytes, contents, error))
        return file_error(picture_path, error);
    // The palette as the demo has it: what the file does not reach is black.
    std::vector<uint8_t> palette6(palette_bytes, 0);
    if (contents.size() > frame_bytes)
        std::copy(contents.begin() + frame_bytes, contents.end(), palette6.begin());

    AtomicFile raw(raw_path);
    if (!raw_path.empty() && !raw.open())
        return file_error(raw_path, raw.error());
    PngDirectory pngs(png_path);
    int digits = 5;
    for (uint64_t n = 100000; n <= frames; n *= 10)
        digits++;
    if (!png_path.empty() && !pngs.open(digits))
        return file_error(png_path, pngs.error());
    GifWriter gif(gif_path);
    const IndexedImage blank =
        shape_frame(std::vector<uint8_t>(frame_bytes).data(), palette6.data(), shape);
    if (!gif_path.empty() && !gif.open(blank.width, blank.height, blank.palette, gif_frame_delay))
        return file_error(gif_path, gif.error());

    // The first output that fails, and why; later frames are not written.
    std::string failed_path;
    std::string failure;
    uint64_t done = 0;
    Progress progress(frames);
    scripted::Script script;
    script.passes = frames;
    if (!mouse.empty())
        script.mouse = mouse;
    script.picture = std::vector<uint8_t>(contents.begin(), contents.end());
    script.keep_frames = false;
    script.log_passes = false;
    script.on_frame = [&](const uint8_t* frame) {
        if (!failed_path.empty())
            return;
        if (!raw_path.empty() && !raw.write(frame, frame_bytes)) {
            failed_path = raw_path;
            failure = raw.error();
        }
        if (failed_path.empty() && !(png_path.empty() && gif_path.empty())) {
            const IndexedImage image = shape_frame(frame, palette6.data(), shape);
            if (!png_path.empty() && !pngs.add_frame(image)) {
                failed_path = png_path;
                failure = pngs.error();
            } else if (!gif_path.empty() && !gif.add_frame(image.pixels.data())) {
                failed_path = gif_path;
                failure = gif.error();
            }
        }
        progress.frame_done(++done);
    };
    const scripted::Run run = scripted::run(script);
    if (run.exit_status != 0) {
        std::fprintf(stderr, "ripple-tool: the program ended with status %d\n", run.exit_status);
        return 1;
    }
    if (!failed_path.empty())
        return file_error(failed_path, failure);
    // Every output is complete before any of them is put in place.
    if (!gif_path.empty() && !gif.finish())
        return file_error(gif_path, gif.error());
    if (!raw_path.empty() && !raw.commit())
        return file_error(raw_path, raw.error());
    if (!png_path.empty() && !pngs.commit())
        return file_error(png_path, pngs.error());
    return 0;
}
