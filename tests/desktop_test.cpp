// build/ripple end to end, in a virtual X server of its own: what it shows, how it ends, and
// how it fails.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "tests/desktop_harness.h"

using namespace desktop_harness;

namespace {

// A piccy.raw DOS could not open read-write, made from a good one.
struct Unopenable {
    const char* name;
    void (*make)(const fs::path& pic);
};
const Unopenable missing{"missing", [](const fs::path& pic) { fs::remove(pic); }};
const Unopenable a_directory{
    "a directory", [](const fs::path& pic) { fs::remove(pic), fs::create_directory(pic); }};
const Unopenable a_fifo{"a FIFO",
                        [](const fs::path& pic) { fs::remove(pic), mkfifo(pic.c_str(), 0666); }};
const Unopenable not_readable{"not readable",
                              [](const fs::path& pic) { chmod(pic.c_str(), 0200); }};
const Unopenable read_only{"read-only", [](const fs::path& pic) { chmod(pic.c_str(), 0444); }};
const Unopenable a_dangling_symlink{"a dangling symlink", [](const fs::path& pic) {
                                        fs::remove(pic), fs::create_symlink("gone.raw", pic);
                                    }};

class Desktop : public DemoOnX {
  protected:
    // With the pointer in the middle of the screen unless told otherwise.
    void start_on_x(int pointer_x = 500, int pointer_y = 300,
                    const std::map<std::string, std::string>& env = {}) {
        start_demo(pointer_x, pointer_y, {}, env);
    }
    // Waits until the screen shows one of frames of the test picture, for a few seconds at most.
    int wait_for_frame(const Area& area, const std::vector<uint8_t>& frames, Screenshot* last) {
        return DemoOnX::wait_for_frame(area, frames, picture, last);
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
    // piccy.raw written again, then made unopenable that way.
    void make_picture(const Unopenable& way) {
        const fs::path pic = dir.path() / "piccy.raw";
        std::error_code ignored;
        fs::remove_all(pic, ignored);
        write_file(pic, picture);
        way.make(pic);
    }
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

// On 1280 x 1024 the screen is 1280 x 960 at y = 32, each of its pixels exactly four output
// pixels across, which the window's surface is drawn with a scaling of its own for.
TEST_F(Desktop, OnAScreen1280WideTheSameFramesShowBetweenBarsAboveAndBelow) {
    const std::vector<uint8_t> centre =
        scripted_frames(dir.path() / "piccy.raw", dir.path() / "c.raw", 320, 100);
    ASSERT_EQ(centre.size(), 256u * frame_size);
    server_width = 1280;
    server_height = 1024;
    start_on_x(640, 512);
    Screenshot shot;
    EXPECT_GE(wait_for_frame({0, 32, 1280, 960}, centre, &shot), 0) << "no frame at 1280 x 960";
    ASSERT_EQ(shot.height, 1024);
    for (int y = 0; y < 1024; y = y == 31 ? 992 : y + 1)
        for (int x = 0; x < 1280; x++)
            ASSERT_EQ(shot.at(x, y), 0u) << "bar pixel " << x << "," << y;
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
    const Unopenable cases[] = {missing,      a_directory, a_fifo,
                                not_readable, read_only,   a_dangling_symlink};
    XServer server(640, 480, dir.path() / "xvfb.log"); // a display it could have used
    ASSERT_FALSE(server.display().empty());
    for (const Unopenable& c : cases) {
        SCOPED_TRACE(c.name);
        make_picture(c);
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
    const Unopenable cases[] = {missing, a_directory, read_only};
    XServer server(1000, 600, dir.path() / "xvfb.log");
    ASSERT_FALSE(server.display().empty());
    for (const Unopenable& c : cases) {
        SCOPED_TRACE(c.name);
        make_picture(c);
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
