// Running build/ripple end to end in a virtual X server of its own, for the desktop tests:
// the server, the demo's launch, ripple-tool render's frames to compare the screen with,
// screenshots, and xdotool. Each test file includes it once; everything here is inline.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "machine/hosted/dac.h"
#include "tests/child_process.h"

namespace desktop_harness {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int frame_size = 64000;

// Time limits are the release build's; a sanitizer build is several times slower, and its
// leak check at exit alone takes about half a second; a loaded machine adds to that.
#if defined(__SANITIZE_ADDRESS__)
constexpr int slowdown = 8;
#else
constexpr int slowdown = 1;
#endif

class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "ripple-desktop-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) {
            fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
            fs::remove_all(path_, ignored);
        }
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// An X server on a free display number of its own choosing, gone with this object.
class XServer {
  public:
    XServer(int width, int height, const fs::path& log) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (log_fd >= 0) {
                dup2(log_fd, STDOUT_FILENO);
                dup2(log_fd, STDERR_FILENO);
            }
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
            // -noreset: the server must not reset when its last client leaves, or the next
            // client started in that moment fails to connect.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp",
                   "-screen", "0", screen.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char c;
            if (read(fds[0], &c, 1) != 1)
                break;
            if (c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty())
            display_ = ":" + number;
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            waitpid(pid_, &status, 0);
        }
    }
    // Empty when the server did not come up.
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// A picture whose neighbouring pixels differ, so that any displacement shows, and whose
// palette has no black entry, so that the bars around the screen stand apart.
inline std::vector<uint8_t> test_picture() {
    std::vector<uint8_t> file(frame_size + 768);
    uint32_t state = 2463534242u;
    for (int i = 0; i < frame_size; i++) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        file[i] = static_cast<uint8_t>(state >> 24);
    }
    for (int i = 0; i < 256; i++) {
        file[frame_size + i * 3] = static_cast<uint8_t>(i >> 2);
        file[frame_size + i * 3 + 1] = static_cast<uint8_t>((i & 3) << 4 | 8);
        file[frame_size + i * 3 + 2] = static_cast<uint8_t>(63 - (i >> 2));
    }
    return file;
}

inline void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline Launch program(std::vector<std::string> argv) {
    Launch launch;
    launch.argv = std::move(argv);
    return launch;
}

inline Launch with_display(std::vector<std::string> argv, const std::string& display) {
    Launch launch = program(std::move(argv));
    launch.env["DISPLAY"] = display;
    return launch;
}

// build/ripple, or the command in RIPPLE_DEMO_COMMAND (split at spaces): these tests then
// check another build of the demo, such as the Windows program under wine.
inline std::vector<std::string> demo_command() {
    const char* command = getenv("RIPPLE_DEMO_COMMAND");
    if (!command || !*command)
        return {RIPPLE_BINARY};
    std::istringstream words(command);
    std::vector<std::string> argv;
    for (std::string word; words >> word;)
        argv.push_back(word);
    return argv;
}

// The demo in dir. A message box would wait for a click, so none is asked for. In the
// sanitizer build, leaks inside system libraries are not ours to report; a full unwind lets
// the suppressions see which library a leak comes from.
inline Launch demo_launch(const fs::path& dir, const std::optional<std::string>& display) {
    Launch launch = program(demo_command());
    launch.directory = dir.string();
    launch.env["DISPLAY"] = display;
    launch.env["RIPPLE_MESSAGE_BOX"] = std::nullopt;
    const char* inherited = getenv("LSAN_OPTIONS");
    launch.env["LSAN_OPTIONS"] = std::string(inherited ? inherited : "") +
                                 ":suppressions=" RIPPLE_LSAN_SUPPRESSIONS
                                 ":fast_unwind_on_malloc=0:print_suppressions=0";
    return launch;
}

// Every phase's frame that ripple-tool render gives for a pointer held at (x, y).
inline std::vector<uint8_t> scripted_frames(const fs::path& picture, const fs::path& out, int x,
                                            int y) {
    const std::string mouse = std::to_string(x) + "," + std::to_string(y);
    const Ended tool =
        run_program(program({RIPPLE_TOOL, "render", "--picture", picture.string(), "--mouse", mouse,
                             "--frames", "256", "--raw", out.string(), "--force"}),
                    30s);
    EXPECT_EQ(tool.status, 0) << tool.err;
    return read_file(out);
}

struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
    }
};

inline Screenshot screenshot(const std::string& display) {
    const Ended shot = run_program(
        with_display({"import", "-window", "root", "-depth", "8", "ppm:-"}, display), 10s);
    Screenshot s;
    std::istringstream in(shot.out);
    std::string magic;
    int max = 0;
    in >> magic >> s.width >> s.height >> max;
    in.get();
    if (magic != "P6" || max != 255 || s.width <= 0 || s.height <= 0) {
        ADD_FAILURE() << "no screenshot: " << shot.err;
        return {};
    }
    s.rgb.resize(static_cast<size_t>(s.width) * s.height * 3);
    in.read(reinterpret_cast<char*>(s.rgb.data()), static_cast<std::streamsize>(s.rgb.size()));
    if (in.gcount() != static_cast<std::streamsize>(s.rgb.size())) {
        ADD_FAILURE() << "short screenshot";
        return {};
    }
    return s;
}

struct Area {
    int x, y, width, height;
};

// The first frame whose every pixel, sampled at its centre in the scaled picture, has its
// palette colour on the screen; -1 when none has.
inline int matching_frame(const Screenshot& shot, const Area& area,
                          const std::vector<uint8_t>& frames, const std::vector<uint8_t>& picture) {
    uint32_t colour[256];
    for (int i = 0; i < 256; i++) {
        const uint8_t* p = &picture[frame_size + i * 3];
        colour[i] =
            uint32_t{dac_level(p[0])} << 16 | uint32_t{dac_level(p[1])} << 8 | dac_level(p[2]);
    }
    std::vector<uint32_t> seen(frame_size);
    for (int row = 0; row < 200; row++)
        for (int column = 0; column < 320; column++)
            seen[row * 320 + column] = shot.at(area.x + (2 * column + 1) * area.width / 640,
                                               area.y + (2 * row + 1) * area.height / 400);
    for (size_t f = 0; f + frame_size <= frames.size(); f += frame_size) {
        int i = 0;
        while (i < frame_size && seen[i] == colour[frames[f + i]])
            i++;
        if (i == frame_size)
            return static_cast<int>(f / frame_size);
    }
    return -1;
}

struct Box {
    std::string id;
    int x = 0, y = 0, width = 0, height = 0;
};

// The top-level window named "ripple", from the window tree: xdotool cannot match the name
// SDL gives its own message box on X11 (a UTF8_STRING).
inline Box named_window(const std::string& display) {
    const Ended tree = run_program(with_display({"xwininfo", "-root", "-children"}, display), 5s);
    std::istringstream lines(tree.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t name = line.find(" \"ripple\": ");
        if (name == std::string::npos)
            continue;
        Box box;
        std::istringstream id(line);
        id >> box.id;
        if (std::sscanf(line.c_str() + line.find(')', name) + 1, " %dx%d+%d+%d", &box.width,
                        &box.height, &box.x, &box.y) == 4)
            return box;
    }
    return {};
}

inline Box wait_for_named_window(const std::string& display, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    Box box = named_window(display);
    while (box.id.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        box = named_window(display);
    }
    return box;
}

inline std::string ripple_window(const std::string& display) {
    const Ended search =
        run_program(with_display({"xdotool", "search", "--name", "^ripple$"}, display), 5s);
    std::istringstream in(search.out);
    std::string id;
    in >> id;
    return id;
}

inline bool wait_for_window(const std::string& display, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!ripple_window(display).empty())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

inline void xdotool(const std::string& display, std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    const Ended done = run_program(with_display(args, display), 5s);
    EXPECT_EQ(done.status, 0) << "xdotool " << args[1] << ": " << done.err;
}

// A key held long enough for a pass of the frame loop to see it, as a person's tap is.
inline void tap(const std::string& display, const std::string& key) {
    xdotool(display, {"keydown", key});
    std::this_thread::sleep_for(100ms);
    xdotool(display, {"keyup", key});
}

// The window's size once it is as expected, or as it is when the time is up.
inline std::string wait_for_geometry(const std::string& display, const std::string& window,
                                     const std::string& expected);

inline std::string window_geometry(const std::string& display, const std::string& window) {
    const Ended geometry =
        run_program(with_display({"xdotool", "getwindowgeometry", window}, display), 5s);
    const size_t at = geometry.out.find("Geometry: ");
    return at == std::string::npos
               ? ""
               : geometry.out.substr(at + 10, geometry.out.find('\n', at) - at - 10);
}

inline std::string wait_for_geometry(const std::string& display, const std::string& window,
                                     const std::string& expected) {
    const auto deadline = std::chrono::steady_clock::now() + slowdown * 1s;
    std::string now = window_geometry(display, window);
    while (now != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        now = window_geometry(display, window);
    }
    return now;
}

// The demo in a folder of its own, with test_picture() as its piccy.raw, on an X server of
// 1000 x 600: the 4:3 screen is then 800 x 600 at x = 100, three screen pixels down for
// every one, 2.5 across.
class DemoOnX : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        picture = test_picture();
        write_file(dir.path() / "piccy.raw", picture);
    }
    // The server with the pointer at (pointer_x, pointer_y), then the demo with these
    // arguments and environment, up to its window.
    void start_demo(int pointer_x, int pointer_y, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env) {
        x = std::make_unique<XServer>(server_width, server_height, dir.path() / "xvfb.log");
        ASSERT_FALSE(x->display().empty()) << "Xvfb did not start (./run test installs xvfb)";
        xdotool(x->display(), {"mousemove", std::to_string(pointer_x), std::to_string(pointer_y)});
        Launch launch = demo_launch(dir.path(), x->display());
        launch.argv.insert(launch.argv.end(), args.begin(), args.end());
        for (const auto& [name, value] : env)
            launch.env[name] = value;
        demo = std::make_unique<Child>(launch);
        ASSERT_TRUE(demo->started());
        ASSERT_TRUE(wait_for_window(x->display(), 10s)) << demo->wait(0ms).err;
    }
    // Waits until the area of the screen shows one of frames, in the palette of shown_picture,
    // for a few seconds at most, calling before_each_try first each time. The frame's number,
    // or -1; the last screenshot in *last.
    int wait_for_frame(const Area& area, const std::vector<uint8_t>& frames,
                       const std::vector<uint8_t>& shown_picture, Screenshot* last,
                       const std::function<void()>& before_each_try = {}) {
        const auto deadline = std::chrono::steady_clock::now() + slowdown * 5s;
        do {
            if (before_each_try)
                before_each_try();
            *last = screenshot(x->display());
            if (last->width == 0)
                return -1;
            const int frame = matching_frame(*last, area, frames, shown_picture);
            if (frame >= 0)
                return frame;
        } while (std::chrono::steady_clock::now() < deadline);
        return -1;
    }

    const Area screen{100, 0, 800, 600};
    int server_width = 1000; // set before start_demo for another server
    int server_height = 600;
    TempDir dir;
    std::vector<uint8_t> picture;
    std::unique_ptr<XServer> x;
    std::unique_ptr<Child> demo;
};

} // namespace desktop_harness
