// ripple-tool render: the demo's own program flow on the scripted machine, frames to a file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "effect/effect.h"
#include "machine/scripted/scripted.h"
#include "tool/atomic_file.h"
#include "tool/tool.h"

namespace {

const char* const render_usage =
    "usage: ripple-tool render [--picture FILE] [--mouse X,Y]... [--frames N] --raw OUT\n"
    "\n"
    "Runs the demo's own program flow on a scripted machine and writes the video memory\n"
    "after each pass of the frame loop.\n"
    "\n"
    "  --picture FILE  picture file (default piccy.raw)\n"
    "  --mouse X,Y     the mouse position of one pass in driver units, 0 to 65535 each;\n"
    "                  give it once per pass, the last one repeats (default 320,100)\n"
    "  --frames N      passes before Esc (default 1)\n"
    "  --raw OUT       N x 64,000 bytes of palette indices, border included\n"
    "\n"
    "example: ripple-tool render --picture assets/piccy.raw --frames 3 --raw frames.raw\n";

bool parse_u16(const char* text, uint16_t& value) {
    char* end = nullptr;
    if (*text < '0' || *text > '9')
        return false;
    unsigned long v = std::strtoul(text, &end, 10);
    if (*end != '\0' || v > 65535)
        return false;
    value = static_cast<uint16_t>(v);
    return true;
}

bool parse_position(const char* text, scripted::MousePosition& at) {
    const char* comma = std::strchr(text, ',');
    if (!comma)
        return false;
    std::string x(text, comma);
    return parse_u16(x.c_str(), at.x) && parse_u16(comma + 1, at.y);
}

bool parse_count(const char* text, uint64_t& value) {
    char* end = nullptr;
    if (*text < '0' || *text > '9')
        return false;
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (*end != '\0' || errno != 0 || v > 100000000ull)
        return false;
    value = v;
    return true;
}

int bad_arguments(const char* why) {
    std::fprintf(stderr, "ripple-tool render: %s\n%s", why, render_usage);
    return 2;
}

} // namespace

int render_command(int argc, char** argv) {
    std::string picture_path = "piccy.raw";
    std::string raw_path;
    std::vector<scripted::MousePosition> mouse;
    uint64_t frames = 1;
    for (int i = 0; i < argc; i++) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::printf("%s", render_usage);
            return 0;
        } else if (arg == "--picture" && has_value) {
            picture_path = argv[++i];
        } else if (arg == "--raw" && has_value) {
            raw_path = argv[++i];
        } else if (arg == "--mouse" && has_value) {
            scripted::MousePosition at;
            if (!parse_position(argv[++i], at))
                return bad_arguments("--mouse takes X,Y with each 0 to 65535");
            mouse.push_back(at);
        } else if (arg == "--frames" && has_value) {
            if (!parse_count(argv[++i], frames))
                return bad_arguments("--frames takes a whole number");
        } else {
            return bad_arguments(("unexpected argument '" + arg + "'").c_str());
        }
    }
    if (raw_path.empty())
        return bad_arguments("--raw OUT is required");

    std::string contents, error;
    // The demo never reads past the palette, so neither does this.
    if (!read_file_start(picture_path, frame_bytes + palette_bytes, contents, error)) {
        std::fprintf(stderr, "ripple-tool: %s: %s\n", picture_path.c_str(), error.c_str());
        return 1;
    }
    AtomicFile out(raw_path);
    if (!out.open()) {
        std::fprintf(stderr, "ripple-tool: %s: %s\n", raw_path.c_str(), out.error().c_str());
        return 1;
    }
    bool write_ok = true;
    scripted::Script script;
    script.passes = frames;
    if (!mouse.empty())
        script.mouse = mouse;
    script.picture = std::vector<uint8_t>(contents.begin(), contents.end());
    script.keep_frames = false;
    script.log_passes = false;
    script.on_frame = [&](const uint8_t* frame) {
        if (write_ok)
            write_ok = out.write(frame, frame_bytes);
    };
    const scripted::Run run = scripted::run(script);
    if (run.exit_status != 0) {
        std::fprintf(stderr, "ripple-tool: the program ended with status %d\n", run.exit_status);
        return 1;
    }
    if (!write_ok || !out.commit()) {
        std::fprintf(stderr, "ripple-tool: %s: %s\n", raw_path.c_str(), out.error().c_str());
        return 1;
    }
    return 0;
}
