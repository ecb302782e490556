// build/ripple end to end, in a virtual X server of its own: what it shows, how it ends, and
// how it fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "machine/hosted/dac.h"
#include "tests/child_process.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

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
std::vector<uint8_t> test_picture() {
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

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Launch program(std::vector<std::string> argv) {
    Launch launch;
    launch.argv = std::move(argv);
    return launch;
}

Launch with_display(std::vector<std::string> argv, const std::string& display) {
    Launch launch = program(std::move(argv));
    launch.env["DISPLAY"] = display;
    return launch;
}

// build/ripple, or the command in RIPPLE_DEMO_COMMAND (split at spaces): these tests then
// check another build of the demo, such as the Windows program under wine.
std::vector<std::string> demo_command() {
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
Launch demo_launch(const fs::path& dir, const std::optional<std::string>& display) {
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
std::vector<uint8_t> scripted_frames(const fs::path& picture, const fs::path& out, int x, int y) {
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

Screenshot screenshot(const std::string& display) {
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
int matching_frame(const Screenshot& shot, const Area& area, const std::vector<uint8_t>& frames,
                   const std::vector<uint8_t>& picture) {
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
Box named_window(const std::string& display) {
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

Box wait_for_named_window(const std::string& display, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    Box box = named_window(display);
    while (box.id.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        box = named_window(display);
    }
    return box;
}

std::string ripple_window(const std::string& display) {
    const Ended search =
        run_program(with_display({"xdotool", "search", "--name", "^ripple$"}, display), 5s);
    std::istringstream in(search.out);
    std::string id;
    in >> id;
    return id;
}

bool wait_for_window(const std::string& display, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!ripple_window(display).empty())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

void xdotool(const std::string& display, std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    const Ended done = run_program(with_display(args, display), 5s);
    EXPECT_EQ(done.status, 0) << "xdotool " << args[1] << ": " << done.err;
}

// A key held long enough for a pass of the frame loop to see it, as a person's tap is.
void tap(const std::string& display, const std::string& key) {
    xdotool(display, {"keydown", key});
    std::this_thread::sleep_for(100ms);
    xdotool(display, {"keyup", key});
}

// The window's size once it is as expected, or as it is when the time is up.
std::string wait_for_geometry(const std::string& display, const std::string& window,
                              const std::string& expected);

std::string window_geometry(const std::string& display, const std::string& window) {
    const Ended geometry =
        run_program(with_display({"xdotool", "getwindowgeometry", window}, display), 5s);
    const size_t at = geometry.out.find("Geometry: ");
    return at == std::string::npos
               ? ""
               : geometry.out.substr(at + 10, geometry.out.find('\n', at) - at - 10);
}

std::string wait_for_geometry(const std::string& display, const std::string& window,
                              const std::string& expected) {
    const auto deadline = std::chrono::steady_clock::now() + slowdown * 1s;
    std::string now = window_geometry(display, window);
    while (now != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        now = window_geometry(display, window);
    }
    return now;
}

class Desktop : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        picture = test_picture();
        write_file(dir.path() / "piccy.raw", picture);
    }
    // A run of the demo in dir on its own X server of 1000 x 600: the 4:3 screen is then
    // 800 x 600 at x = 100, three screen pixels down for every one, 2.5 across.
    void start_on_x(int pointer_x = 500, int pointer_y = 300,
                    const std::map<std::string, std::string>& env = {}) {
        x = std::make_unique<XServer>(1000, 600, dir.path() / "xvfb.log");
        ASSERT_FALSE(x->display().empty()) << "Xvfb did not start (./run test installs xvfb)";
        xdotool(x->display(), {"mousemove", std::to_string(pointer_x), std::to_string(pointer_y)});
        Launch launch = demo_launch(dir.path(), x->display());
        for (const auto& [name, value] : env)
            launch.env[name] = value;
        demo = std::make_unique<Child>(launch);
        ASSERT_TRUE(demo->started());
        ASSERT_TRUE(wait_for_window(x->display(), 10s)) << demo->wait(0ms).err;
    }
    // Waits until the screen shows one of frames, for a few seconds at most.
    int wait_for_frame(const Area& area, const std::vector<uint8_t>& frames, Screenshot* last) {
        const auto deadline = std::chrono::steady_clock::now() + slowdown * 5s;
        do {
            *last = screenshot(x->display());
            if (last->width == 0)
                return -1;
            const int frame = matching_frame(*last, area, frames, picture);
            if (frame >= 0)
                return frame;
        } while (std::chrono::steady_clock::now() < deadline);
        return -1;
    }
    // Starts the demo under a pointer that has not moved yet and expects its frames: the rings
    // in the middle, where a freshly reset mouse driver puts the pointer, then around the
    // pointer moved to pixel (350, 300), column 100 of the screen and row 100: units 200, 100.
    // Leaves the last screenshot in shot.
    void expect_frames_around_the_pointer(const std::map<std::string, std::string>& env,
                                          Screenshot& shot) {
        const fs::path pic = dir.path() / "piccy.raw";
        const std::vector<uint8_t> centre = scripted_frames(pic, dir.path() / "c.raw", 320, 100);
        const std::vector<uint8_t> at_200_100 =
            scripted_frames(pic, dir.path() / "a.raw", 200, 100);
        ASSERT_EQ(centre.size(), 256u * frame_size);
        ASSERT_EQ(at_200_100.size(), 256u * frame_size);
        start_on_x(700, 500, env);
        EXPECT_GE(wait_for_frame(screen, centre, &shot), 0) << "no frame of the pointer at 320,100";
        xdotool(x->display(), {"mousemove", "350", "300"});
        EXPECT_GE(wait_for_frame(screen, at_200_100, &shot), 0)
            << "no frame of the pointer at 200,100";
        for (int y = 0; y < shot.height; y++)
            for (int x : {0, 50, 99, 900, 950, 999})
                ASSERT_EQ(shot.at(x, y), 0u) << "bar pixel " << x << "," << y;
    }
    void expect_normal_end(std::chrono::steady_clock::time_point since) {
        const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - since);
        const Ended end = demo->wait(slowdown * 1000ms - passed);
        EXPECT_TRUE(end.ended) << "still running " << slowdown << " s later";
        EXPECT_EQ(end.status, 0) << "signal " << end.signal << "\n" << end.err;
        EXPECT_EQ(end.out, "");
        EXPECT_EQ(ripple_window(x->display()), "");
    }

    const Area screen{100, 0, 800, 600}; // on the X server of start_on_x()
    TempDir dir;
    std::vector<uint8_t> picture;
    std::unique_ptr<XServer> x;
    std::unique_ptr<Child> demo;
};

TEST_F(Desktop, ShowsTheScriptedMachinesFramesAroundThePointerAndEndsOnEsc) {
    const std::vector<uint8_t> at_0_100 =
        scripted_frames(dir.path() / "piccy.raw", dir.path() / "b.raw", 0, 100);
    ASSERT_EQ(at_0_100.size(), 256u * frame_size);
    Screenshot shot;
    expect_frames_around_the_pointer({}, shot);
    // In the bar left of the screen the pointer is held at its left edge.
    xdotool(x->display(), {"mousemove", "20", "300"});
    EXPECT_GE(wait_for_frame(screen, at_0_100, &shot), 0) << "no frame of the pointer at 0,100";
    // The rings do not stand still: a later screenshot shows another phase.
    const int first = wait_for_frame(screen, at_0_100, &shot);
    std::this_thread::sleep_for(100ms);
    const int later = wait_for_frame(screen, at_0_100, &shot);
    EXPECT_NE(first, later);

    const auto pressed = std::chrono::steady_clock::now();
    tap(x->display(), "Escape");
    expect_normal_end(pressed);
}

// SDL names its software renderer "software": asked for by name, it is taken for the window
// as a GPU's renderer would be, where under Xvfb the demo otherwise draws on the window's
// surface. So the screen texture, its widening into a target texture, the filtered copy to
// the area and the textures made again for another layout are what show these frames.
TEST_F(Desktop, ThroughARendererTheSameFramesShowAndFollowTheLayout) {
    std::map<std::string, std::string> env{{"SDL_RENDER_DRIVER", "software"}};
#if defined(__SANITIZE_ADDRESS__)
    // The full stack of every allocation, which the leak suppressions need, stalls this
    // renderer, which allocates a surface for every scaled copy: this run goes without the
    // leak check at its end, which the other runs make.
    env["LSAN_OPTIONS"] = "detect_leaks=0";
#endif
    Screenshot shot;
    expect_frames_around_the_pointer(env, shot);
    // A window of 320 x 240 widens the screen by 2, full screen by 3 again.
    const std::string window = ripple_window(x->display());
    tap(x->display(), "alt+Return");
    EXPECT_EQ(wait_for_geometry(x->display(), window, "320x240"), "320x240");
    tap(x->display(), "alt+Return");
    EXPECT_EQ(wait_for_geometry(x->display(), window, "1000x600"), "1000x600");
    // The pointer is where the small window had it until it moves: the window system reports
    // no motion when a window grows under a pointer that stands still.
    xdotool(x->display(), {"mousemove", "350", "300"});
    const std::vector<uint8_t> at_200_100 =
        scripted_frames(dir.path() / "piccy.raw", dir.path() / "a.raw", 200, 100);
    EXPECT_GE(wait_for_frame(screen, at_200_100, &shot), 0) << "no frame after the layout changed";
    const auto pressed = std::chrono::steady_clock::now();
    tap(x->display(), "Escape");
    expect_normal_end(pressed);
}

// A press and release that both come between two polls of the keyboard port, as automation,
// remote desktops and a slow frame give them: the port hands out both bytes in turn.
TEST_F(Desktop, AnEscTapOfNoLengthEndsTheRunEveryTime) {
    const std::vector<uint8_t> centre =
        scripted_frames(dir.path() / "piccy.raw", dir.path() / "c.raw", 320, 100);
    ASSERT_EQ(centre.size(), 256u * frame_size);
    for (int run = 1; run <= 4; run++) {
        SCOPED_TRACE("run " + std::to_string(run));
        start_on_x();
        Screenshot shot;
        ASSERT_GE(wait_for_frame(screen, centre, &shot), 0) << "not drawing yet";
        const auto pressed = std::chrono::steady_clock::now();
        xdotool(x->display(), {"key", "--delay", "0", "Escape"});
        expect_normal_end(pressed);
    }
}

TEST_F(Desktop, StopSignalsEndTheRunNormally) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        start_on_x();
        std::this_thread::sleep_for(200ms); // well inside the frame loop
        const auto asked = std::chrono::steady_clock::now();
        kill(demo->pid(), signal);
        expect_normal_end(asked);
    }
}

TEST_F(Desktop, ClosingTheWindowEndsTheRunNormally) {
    start_on_x();
    std::this_thread::sleep_for(200ms);
    const auto asked = std::chrono::steady_clock::now();
    const Ended sent =
        run_program(with_display({X_CLOSE_REQUEST, ripple_window(x->display())}, x->display()), 5s);
    EXPECT_EQ(sent.status, 0) << sent.err;
    expect_normal_end(asked);
}

TEST_F(Desktop, AltEnterTogglesBetweenFullScreenAndAWindow) {
    start_on_x();
    const std::string window = ripple_window(x->display());
    EXPECT_EQ(window_geometry(x->display(), window), "1000x600");
    // A window of 320 x 240, the largest whole multiple that fits in 3/4 of the desktop.
    tap(x->display(), "alt+Return");
    EXPECT_EQ(wait_for_geometry(x->display(), window, "320x240"), "320x240");
    tap(x->display(), "alt+Return");
    EXPECT_EQ(wait_for_geometry(x->display(), window, "1000x600"), "1000x600");
    const auto pressed = std::chrono::steady_clock::now();
    tap(x->display(), "Escape");
    expect_normal_end(pressed);
}

// Whatever DOS could not open read-write ends the start the same way, and quickly: a FIFO
// must not leave the program waiting for a writer.
TEST_F(Desktop, PicturesThatCannotBeOpenedReadWrite) {
    const fs::path pic = dir.path() / "piccy.raw";
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"missing", [&] { fs::remove(pic); }},
        {"a directory", [&] { fs::remove(pic), fs::create_directory(pic); }},
        {"a FIFO", [&] { fs::remove(pic), mkfifo(pic.c_str(), 0666); }},
        {"not readable", [&] { chmod(pic.c_str(), 0200); }},
        {"read-only", [&] { chmod(pic.c_str(), 0444); }},
        {"a dangling symlink", [&] { fs::remove(pic), fs::create_symlink("gone.raw", pic); }},
    };
    XServer server(640, 480, dir.path() / "xvfb.log"); // a display it could have used
    ASSERT_FALSE(server.display().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove_all(pic, ignored);
        write_file(pic, picture);
        c.make();
        const Ended run = run_program(demo_launch(dir.path(), server.display()), slowdown * 3s);
        EXPECT_TRUE(run.ended) << "still running after " << slowdown * 3 << " s";
        EXPECT_EQ(run.out, "pic-file not found.\n");
        EXPECT_EQ(run.status, 10);
        EXPECT_EQ(run.err, "");
    }
}

// Started from the menu (RIPPLE_MESSAGE_BOX=1) or on Windows, where nobody reads standard
// output, a failed start shows its message in a box too, and ends when the box is dismissed.
TEST_F(Desktop, AFailedStartShowsItsMessageInABoxWhenAsked) {
    const fs::path pic = dir.path() / "piccy.raw";
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"missing", [&] { fs::remove(pic); }},
        {"a directory", [&] { fs::remove(pic), fs::create_directory(pic); }},
        {"read-only", [&] { chmod(pic.c_str(), 0444); }},
    };
    XServer server(1000, 600, dir.path() / "xvfb.log");
    ASSERT_FALSE(server.display().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove_all(pic, ignored);
        write_file(pic, picture);
        c.make();
        Launch launch = demo_launch(dir.path(), server.display());
        launch.env["RIPPLE_MESSAGE_BOX"] = "1";
        Child run(launch);
        ASSERT_TRUE(run.started());
        ASSERT_FALSE(wait_for_named_window(server.display(), slowdown * 10s).id.empty())
            << "no message box; " << run.wait(0ms).err;
        EXPECT_FALSE(run.wait(300ms).ended) << "ended without waiting for the box";
        const Box box = named_window(server.display()); // placed by now
        // Its one button, OK, is in the middle of the bottom row, in SDL's own box on X11 and
        // in the dialog SDL makes on Windows alike.
        xdotool(server.display(), {"mousemove", std::to_string(box.x + box.width / 2),
                                   std::to_string(box.y + box.height - 20), "click", "1"});
        const Ended end = run.wait(slowdown * 3s);
        EXPECT_TRUE(end.ended) << "still running after the box was dismissed";
        EXPECT_EQ(end.status, 10);
        EXPECT_EQ(end.out, "pic-file not found.\n");
        EXPECT_EQ(named_window(server.display()).id, "");
    }
}

// Asked for a box with no display to show it on, the demo gives the message alone.
TEST_F(Desktop, AMessageBoxWithNoDisplayLeavesTheMessageAlone) {
    fs::remove(dir.path() / "piccy.raw");
    Launch launch = demo_launch(dir.path(), std::nullopt);
    launch.env["RIPPLE_MESSAGE_BOX"] = "1";
    launch.env["WAYLAND_DISPLAY"] = std::nullopt;
    const Ended run = run_program(launch, slowdown * 3s);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.status, 10);
    EXPECT_EQ(run.out, "pic-file not found.\n");
}

TEST_F(Desktop, NoDisplayIsOneLineOnStderrAndStatusTen) {
    TempDir runtime; // no Wayland socket in it
    int unused = 5000;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(unused)))
        unused++;
    const std::string unused_display = std::string(":").append(std::to_string(unused));
    const struct {
        const char* name;
        std::optional<std::string> display;
        std::optional<std::string> runtime_dir;
    } cases[] = {
        {"no DISPLAY", std::nullopt, runtime.path().string()},
        {"DISPLAY with no server", unused_display, runtime.path().string()},
        {"neither DISPLAY nor a runtime folder", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Launch launch = demo_launch(dir.path(), c.display);
        launch.env["WAYLAND_DISPLAY"] = std::nullopt;
        launch.env["SDL_VIDEODRIVER"] = std::nullopt;
        launch.env["XDG_RUNTIME_DIR"] = c.runtime_dir;
        const Ended run = run_program(launch, 10s);
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.status, 10);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("ripple: cannot open a display (", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.back(), '\n');
    }
}

} // namespace
