// build/ripple end to end with a picture of the user's own and the screen saved: a file named
// on the command line, files dropped on the window, F12's still, Shift+F12's loop, F11.
#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "tests/desktop_harness.h"

using namespace desktop_harness;

namespace {

// A picture unlike test_picture(): stripes, and a palette of greens.
std::vector<uint8_t> other_picture() {
    std::vector<uint8_t> file(frame_size + 768);
    for (int i = 0; i < frame_size; i++)
        file[i] = static_cast<uint8_t>((i % 320) * 7 + (i / 320) * 3);
    for (int i = 0; i < 256; i++) {
        file[frame_size + i * 3] = static_cast<uint8_t>(i & 15);
        file[frame_size + i * 3 + 1] = static_cast<uint8_t>(i >> 2);
        file[frame_size + i * 3 + 2] = static_cast<uint8_t>(5);
    }
    return file;
}

// An 8-bit RGB image as the decoders read it: the PNG of ripple-tool export, or a screenshot.
struct Rgb {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

Rgb read_png(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Rgb rgb;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << path << ": " << image.message;
        return rgb;
    }
    image.format = PNG_FORMAT_RGB;
    rgb.width = static_cast<int>(image.width);
    rgb.height = static_cast<int>(image.height);
    rgb.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.pixels.data(), 0, nullptr))
        ADD_FAILURE() << path << ": " << image.message;
    return rgb;
}

// The frames of a GIF (each its own indices) and its global palette.
struct Gif {
    int width = 0, height = 0;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<uint8_t> palette;
    std::vector<int> delays;
    bool loops = false;
};

Gif read_gif(const fs::path& path) {
    Gif gif;
    int error = 0;
    GifFileType* file = DGifOpenFileName(path.c_str(), &error);
    if (!file || DGifSlurp(file) != GIF_OK) {
        ADD_FAILURE() << path << ": " << GifErrorString(file ? file->Error : error);
        if (file)
            DGifCloseFile(file, &error);
        return gif;
    }
    gif.width = file->SWidth;
    gif.height = file->SHeight;
    if (file->SColorMap)
        for (int i = 0; i < file->SColorMap->ColorCount; i++)
            gif.palette.insert(gif.palette.end(),
                               {file->SColorMap->Colors[i].Red, file->SColorMap->Colors[i].Green,
                                file->SColorMap->Colors[i].Blue});
    for (int i = 0; i < file->ImageCount; i++) {
        const SavedImage& frame = file->SavedImages[i];
        gif.frames.emplace_back(frame.RasterBits,
                                frame.RasterBits + frame.ImageDesc.Width * frame.ImageDesc.Height);
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(file, i, &control);
        gif.delays.push_back(control.DelayTime);
        for (int e = 0; e < frame.ExtensionBlockCount; e++)
            if (frame.ExtensionBlocks[e].Function == APPLICATION_EXT_FUNC_CODE)
                gif.loops = true;
    }
    DGifCloseFile(file, &error);
    return gif;
}

// The 4:3 still of a frame as ripple-tool export --scale 5 --aspect draws it: each pixel
// 5 across and 6 down, in the palette's display colours.
bool still_shows_frame(const Rgb& still, const uint8_t* frame, const uint8_t* palette6) {
    if (still.width != 1600 || still.height != 1200)
        return false;
    for (int y = 0; y < 1200; y++)
        for (int x = 0; x < 1600; x++) {
            const uint8_t* dac = palette6 + 3 * frame[(y / 6) * 320 + x / 5];
            const uint8_t* p = &still.pixels[(static_cast<size_t>(y) * 1600 + x) * 3];
            if (p[0] != dac_level(dac[0]) || p[1] != dac_level(dac[1]) || p[2] != dac_level(dac[2]))
                return false;
        }
    return true;
}

std::vector<fs::path> files_in(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

class Desktop : public DemoOnX {
  protected:
    void SetUp() override {
        DemoOnX::SetUp();
        if (HasFatalFailure())
            return;
        // The pictures folder xdg-user-dir names, from a configuration of the test's own.
        fs::create_directories(dir.path() / "config");
        fs::create_directories(pictures);
        std::ofstream(dir.path() / "config" / "user-dirs.dirs")
            << "XDG_PICTURES_DIR=\"" << pictures.string() << "\"\n";
    }
    // The demo with these arguments and the pointer at (350, 300): mouse driver units 200, 100.
    void start(const std::vector<std::string>& args = {}) {
        start_demo(350, 300, args, {{"XDG_CONFIG_HOME", (dir.path() / "config").string()}});
        window = ripple_window(x->display());
    }
    // A motion that ends at (350, 300), for a window that may only now take the pointer's
    // events: until the first motion the rings are in the middle.
    void hold_pointer() {
        xdotool(x->display(), {"mousemove", "351", "300"});
        xdotool(x->display(), {"mousemove", "350", "300"});
    }
    // Whether the screen comes to show one of the frames of that picture for the pointer at
    // 200, 100 within a few seconds.
    bool shows(const std::vector<uint8_t>& shown_picture) {
        const fs::path pic = dir.path() / "expected.raw";
        write_file(pic, shown_picture);
        const std::vector<uint8_t> frames =
            scripted_frames(pic, dir.path() / "frames.raw", 200, 100);
        EXPECT_EQ(frames.size(), 256u * frame_size);
        Screenshot shot;
        return wait_for_frame(screen, frames, shown_picture, &shot, [&] { hold_pointer(); }) >= 0;
    }
    void drop(const fs::path& file) {
        const Ended done =
            run_program(with_display({X_DROP_FILE, window, file.string()}, x->display()), 10s);
        EXPECT_EQ(done.status, 0) << done.err;
    }
    // Waits for the demo's standard error to hold that text.
    std::string wait_for_stderr(const std::string& text, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        Ended now = demo->wait(0ms);
        while (now.err.find(text) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            now = demo->wait(50ms);
        return now.err;
    }
    Ended end_with_esc() {
        tap(x->display(), "Escape");
        return demo->wait(slowdown * 5s);
    }
    // What ripple-tool import makes of an image with its defaults.
    std::vector<uint8_t> imported(const fs::path& image) {
        const fs::path out = dir.path() / "imported.raw";
        const Ended tool = run_program(
            program({RIPPLE_TOOL, "import", image.string(), "-o", out.string(), "--force"}), 30s);
        EXPECT_EQ(tool.status, 0) << tool.err;
        return read_file(out);
    }
    fs::path photo() {
        const fs::path png = dir.path() / "photo.png";
        write_file(dir.path() / "photo.raw", other_picture());
        const Ended tool =
            run_program(program({RIPPLE_TOOL, "export", (dir.path() / "photo.raw").string(), "-o",
                                 png.string(), "--force"}),
                        30s);
        EXPECT_EQ(tool.status, 0) << tool.err;
        return png;
    }
    // ripple-tool render --gif --aspect's loop of 256 frames of that picture for the pointer
    // at 200, 100; no frames when render fails.
    Gif rendered_loop(const fs::path& picture_file) {
        const fs::path gif = picture_file.string() + ".gif";
        const Ended tool = run_program(
            program({RIPPLE_TOOL, "render", "--picture", picture_file.string(), "--mouse",
                     "200,100", "--frames", "256", "--gif", gif.string(), "--aspect"}),
            60s);
        EXPECT_EQ(tool.status, 0) << tool.err;
        return tool.status == 0 ? read_gif(gif) : Gif{};
    }
    struct BadFile {
        const char* file;
        const char* reason;
    };
    // Files in dir that cannot be a picture, with the reason the demo gives: one named
    // missing that is not there, a folder and a PNG cut short.
    std::vector<BadFile> bad_files(const char* missing) {
        std::vector<uint8_t> truncated = read_file(photo());
        truncated.resize(truncated.size() / 2);
        write_file(dir.path() / "half.png", truncated);
        fs::create_directory(dir.path() / "folder");
        return {
            {missing, "No such file or directory"},
            {"folder", "is a directory"},
            {"half.png", "not an image ("},
        };
    }

    const fs::path pictures = dir.path() / "My Pictures";
    std::string window;
};

TEST_F(Desktop, APictureFileNamedOnTheCommandLineShowsAsPiccyRawWould) {
    const fs::path elsewhere = dir.path() / "elsewhere";
    fs::create_directory(elsewhere);
    write_file(elsewhere / "mine.raw", other_picture());
    fs::permissions(elsewhere / "mine.raw", fs::perms::owner_read); // read-only is fine here
    start({(elsewhere / "mine.raw").string()});
    EXPECT_TRUE(shows(other_picture()));
    const Ended end = end_with_esc();
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_EQ(end.out, "");
    EXPECT_EQ(end.err, "");
}

TEST_F(Desktop, AnImageNamedOnTheCommandLineShowsAsRippleToolImportMakesIt) {
    const fs::path png = photo();
    const std::vector<uint8_t> expected = imported(png);
    ASSERT_EQ(expected.size(), size_t(frame_size + 768));
    start({png.string()});
    EXPECT_TRUE(shows(expected));
    EXPECT_EQ(end_with_esc().status, 0);
}

// A named file that cannot be used ends the start as a missing piccy.raw does, even with a
// good piccy.raw beside it, and says why on standard error.
TEST_F(Desktop, ANamedFileThatCannotBeReadEndsTheStartAndSaysWhy) {
    for (const BadFile& c : bad_files("gone.raw")) {
        SCOPED_TRACE(c.file);
        Launch launch = demo_launch(dir.path(), std::nullopt);
        launch.argv.push_back(c.file);
        const Ended run = run_program(launch, slowdown * 10s);
        EXPECT_EQ(run.status, 10);
        EXPECT_EQ(run.out, "pic-file not found.\n");
        EXPECT_EQ(run.err.rfind(std::string("ripple: ") + c.file + ": " + c.reason, 0), 0u)
            << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

// Whether a running process has a shared library whose name contains `name` mapped.
bool maps_library(pid_t pid, const std::string& name) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(name) != std::string::npos)
            return true;
    return false;
}

// Dropped on the window, a picture file and an image each become the picture; a file that
// cannot be read changes nothing and is named on standard error. The image decoder is loaded
// only when an image comes.
TEST_F(Desktop, FilesDroppedOnTheWindowReplaceThePicture) {
    start();
    ASSERT_TRUE(shows(picture));
    EXPECT_FALSE(maps_library(demo->pid(), "libvips"));
    write_file(dir.path() / "other.raw", other_picture());
    drop(dir.path() / "other.raw");
    EXPECT_TRUE(shows(other_picture()));

    // Each bad file is named with its reason, and the picture stays.
    for (const BadFile& c : bad_files("gone.png")) {
        SCOPED_TRACE(c.file);
        const std::string line = "ripple: " + (dir.path() / c.file).string() + ": " + c.reason;
        drop(dir.path() / c.file);
        EXPECT_NE(wait_for_stderr(line, slowdown * 2s).find(line), std::string::npos);
        EXPECT_TRUE(shows(other_picture()));
    }

    const fs::path png = photo();
    drop(png);
    EXPECT_TRUE(shows(imported(png)));
    EXPECT_TRUE(maps_library(demo->pid(), "libvips"));
    const Ended end = end_with_esc();
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.out, "");
}

// F12's PNG is one frame of the rings around the still pointer, exactly, at 4:3; it is
// written whole into the pictures folder under the time's name, and nothing else is left.
TEST_F(Desktop, F12SavesTheFrameOnTheScreenAsA43Png) {
    const std::vector<uint8_t> frames =
        scripted_frames(dir.path() / "piccy.raw", dir.path() / "frames.raw", 200, 100);
    ASSERT_EQ(frames.size(), 256u * frame_size);
    start();
    ASSERT_TRUE(shows(picture));
    tap(x->display(), "F12");
    const std::string err = wait_for_stderr("saved", slowdown * 5s);
    const std::vector<fs::path> saved = files_in(pictures);
    ASSERT_EQ(saved.size(), 1u) << err;
    const std::string name = saved[0].filename().string();
    EXPECT_EQ(name.size(), std::string("ripple-YYYYMMDD-HHMMSS.png").size()) << name;
    EXPECT_EQ(name.rfind("ripple-20", 0), 0u) << name;
    EXPECT_EQ(err, "ripple: saved " + saved[0].string() + "\n");
    const Rgb still = read_png(saved[0]);
    bool found = false;
    for (int f = 0; f < 256 && !found; f++)
        found = still_shows_frame(still, &frames[f * frame_size], &picture[frame_size]);
    EXPECT_TRUE(found) << "the PNG is none of the frames of the pointer at 200,100";
    EXPECT_EQ(end_with_esc().status, 0);
}

// Shift+F12's GIF holds the next 256 frames: ripple-tool render --gif --aspect's loop for
// the same still pointer, from the phase the recording started at.
TEST_F(Desktop, ShiftF12RecordsOneLoopAsRippleToolRenderWritesIt) {
    const Gif expected = rendered_loop(dir.path() / "piccy.raw");
    ASSERT_EQ(expected.frames.size(), 256u);
    start();
    ASSERT_TRUE(shows(picture));
    tap(x->display(), "shift+F12");
    const std::string err = wait_for_stderr("saved", slowdown * 20s);
    const std::vector<fs::path> saved = files_in(pictures);
    ASSERT_EQ(saved.size(), 1u) << err;
    EXPECT_EQ(saved[0].extension(), ".gif");
    EXPECT_EQ(end_with_esc().status, 0);

    const Gif loop = read_gif(saved[0]);
    EXPECT_EQ(loop.width, expected.width);
    EXPECT_EQ(loop.height, expected.height);
    EXPECT_EQ(loop.palette, expected.palette);
    EXPECT_EQ(loop.delays, expected.delays);
    EXPECT_TRUE(loop.loops);
    ASSERT_EQ(loop.frames.size(), 256u);
    const auto start_phase =
        std::find(expected.frames.begin(), expected.frames.end(), loop.frames[0]);
    ASSERT_NE(start_phase, expected.frames.end()) << "the first frame is none of render's";
    const size_t offset = static_cast<size_t>(start_phase - expected.frames.begin());
    for (size_t i = 0; i < 256; i++)
        ASSERT_EQ(loop.frames[i], expected.frames[(offset + i) % 256]) << "frame " << i;
}

// A picture dropped during a recording (one of the same palette, so the loop is kept) shows
// from one frame to the next: the frames before it are the old picture's, every one after it
// the new one's, and the rings go on at the phase they had.
TEST_F(Desktop, ADroppedPictureTakesOverBetweenTwoFramesAndTheRingsGoOn) {
    std::vector<uint8_t> same_palette = other_picture();
    std::copy(picture.begin() + frame_size, picture.end(), same_palette.begin() + frame_size);
    write_file(dir.path() / "same-palette.raw", same_palette);
    std::vector<Gif> expected;
    for (const char* name : {"piccy.raw", "same-palette.raw"}) {
        expected.push_back(rendered_loop(dir.path() / name));
        ASSERT_EQ(expected.back().frames.size(), 256u);
    }
    start();
    ASSERT_TRUE(shows(picture));
    tap(x->display(), "shift+F12");
    std::this_thread::sleep_for(500ms);
    drop(dir.path() / "same-palette.raw");
    const std::string err = wait_for_stderr("saved", slowdown * 20s);
    const std::vector<fs::path> saved = files_in(pictures);
    ASSERT_EQ(saved.size(), 1u) << err;
    EXPECT_EQ(end_with_esc().status, 0);

    const Gif loop = read_gif(saved[0]);
    ASSERT_EQ(loop.frames.size(), 256u);
    const auto& old_frames = expected[0].frames;
    const auto first = std::find(old_frames.begin(), old_frames.end(), loop.frames[0]);
    ASSERT_NE(first, old_frames.end()) << "the first frame is not the old picture's";
    const size_t offset = static_cast<size_t>(first - old_frames.begin());
    size_t switched = 0;
    while (switched < 256 && loop.frames[switched] == old_frames[(offset + switched) % 256])
        switched++;
    ASSERT_LT(switched, 256u) << "the drop came after the recording";
    for (size_t i = switched; i < 256; i++)
        ASSERT_EQ(loop.frames[i], expected[1].frames[(offset + i) % 256]) << "frame " << i;
}

// A GIF holds one palette: a picture of another palette dropped during a recording ends it,
// said on standard error, with no file left.
TEST_F(Desktop, APaletteChangeDuringARecordingEndsItUnsaved) {
    write_file(dir.path() / "other.raw", other_picture());
    start();
    ASSERT_TRUE(shows(picture));
    tap(x->display(), "shift+F12");
    std::this_thread::sleep_for(300ms);
    drop(dir.path() / "other.raw");
    const std::string err = wait_for_stderr("not saved", slowdown * 5s);
    EXPECT_NE(err.find(": not saved: the palette changed during the loop\n"), std::string::npos)
        << err;
    EXPECT_TRUE(shows(other_picture()));
    EXPECT_EQ(files_in(pictures), std::vector<fs::path>{});
    EXPECT_EQ(end_with_esc().status, 0);
}

// A run ended while a loop is being recorded leaves nothing in the pictures folder: no GIF,
// no temporary.
TEST_F(Desktop, ARunEndedDuringARecordingLeavesNoFile) {
    start();
    tap(x->display(), "shift+F12");
    // The loop's temporary file is there while it is recorded.
    const auto deadline = std::chrono::steady_clock::now() + slowdown * 2s;
    while (files_in(pictures).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(files_in(pictures).size(), 1u);
    EXPECT_NE(files_in(pictures)[0].extension(), ".gif") << "a whole loop already";
    const Ended end = end_with_esc();
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_EQ(end.err, "");
    EXPECT_EQ(files_in(pictures), std::vector<fs::path>{});
}

TEST_F(Desktop, F11TogglesBetweenFullScreenAndAWindow) {
    start();
    EXPECT_EQ(window_geometry(x->display(), window), "1000x600");
    tap(x->display(), "F11");
    EXPECT_EQ(wait_for_geometry(x->display(), window, "320x240"), "320x240");
    tap(x->display(), "F11");
    EXPECT_EQ(wait_for_geometry(x->display(), window, "1000x600"), "1000x600");
    EXPECT_EQ(end_with_esc().status, 0);
}

} // namespace
