// ripple-tool render --gif and --png: the same frames as --raw, in image files.
#include <gif_lib.h>
#include <png.h>

#include "tests/tool_fixture.h"
#include "tool/indexed_image.h"

namespace {

// Renders one synthetic picture to raw frames and to GIF or PNG, then decodes the image files with
// giflib and libpng and compares them pixel by pixel with the raw frames. The fixture writes the
// picture and keeps its bytes, so the tests can look up the palette that follows the 64000 pixels.
// Raw frames are palette indices: the GIF test compares indices and the colour table separately,
// while the PNG test turns each index into RGB first. The last test checks exit codes and that
// failed runs add nothing to the folder.
class ToolRenderImages : public ToolDirectory {
  protected:
    void SetUp() override {
        ToolDirectory::SetUp();
        picture.resize(64768);
        // The index grows by one every 5 columns and by 3 every 4 rows, up to 63 + 49 * 3 = 210,
        // so it fits a byte without wrapping.
        for (size_t i = 0; i < 64000; i++)
            picture[i] = static_cast<uint8_t>((i % 320) / 5 + (i / 320) / 4 * 3);
        // The 256 RGB triples, each component 0 to 63. As 64000 is a multiple of 64, byte 64000 +
        // n holds 7n % 64: colour 1 is 21, 28, 35.
        for (size_t i = 64000; i < picture.size(); i++)
            picture[i] = static_cast<uint8_t>(i * 7 % 64);
        write("piccy.raw", picture);
    }
    // The frames of a --raw run with these options.
    std::vector<std::vector<uint8_t>> raw_frames(const std::string& options) {
        // EXPECT, not ASSERT: a fatal assertion returns no value, so it cannot stand in a function
        // that returns the frames.
        EXPECT_EQ(tool("render " + options + " --raw frames.raw"), 0) << err;
        const auto bytes = read("frames.raw");
        std::vector<std::vector<uint8_t>> frames;
        // Cuts the file into 320 x 200 frames of one byte a pixel; an incomplete frame at the end
        // is not returned.
        for (size_t at = 0; at + 64000 <= bytes.size(); at += 64000)
            frames.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + 64000));
        return frames;
    }
    std::vector<uint8_t> picture;
};

// Shared by the raw and the image runs, since their frames can only be compared when both had the
// same mouse input.
const char* const three_passes = "--frames 3 --mouse 40,20 --mouse 500,150 --mouse 320,100";

TEST_F(ToolRenderImages, GifHoldsTheRawFrames) {
    const auto frames = raw_frames(three_passes);
    ASSERT_EQ(frames.size(), 3u);
    struct Case {
        const char* options;
        int scale, height;
    };
    // The second case gives 320 * 2 = 640 columns and 200 * 2 * 1.2 = 480 rows. Its run finds the
    // first case's a.gif in place, hence --force.
    for (const Case& c : {Case{"", 1, 200}, Case{"--scale 2 --aspect", 2, 480}}) {
        ASSERT_EQ(
            tool(std::string("render ") + three_passes + " " + c.options + " --gif a.gif --force"),
            0)
            << err;
        // A failed open returns no GifFileType to hold an error, so the code comes back here;
        // later errors are read from gif->Error.
        int code = 0;
        GifFileType* gif = DGifOpenFileName(path("a.gif").c_str(), &code);
        ASSERT_NE(gif, nullptr) << GifErrorString(code);
        ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
        EXPECT_EQ(gif->SWidth, 320 * c.scale);
        EXPECT_EQ(gif->SHeight, c.height);
        ASSERT_EQ(gif->ImageCount, 3) << c.options;
        ASSERT_NE(gif->SColorMap, nullptr);
        ASSERT_EQ(gif->SColorMap->ColorCount, 256);
        for (int i = 0; i < 256; i++) {
            const GifColorType colour = gif->SColorMap->Colors[i];
            EXPECT_EQ(colour.Red, dac_level(picture[64000 + 3 * i])) << i;
            EXPECT_EQ(colour.Green, dac_level(picture[64000 + 3 * i + 1])) << i;
            EXPECT_EQ(colour.Blue, dac_level(picture[64000 + 3 * i + 2])) << i;
        }
        for (int k = 0; k < 3; k++) {
            const SavedImage& image = gif->SavedImages[k];
            // Each image must cover the whole canvas, because the loop below indexes RasterBits
            // with the canvas width as its stride.
            ASSERT_EQ(image.ImageDesc.Width, 320 * c.scale);
            ASSERT_EQ(image.ImageDesc.Height, c.height);
            GraphicsControlBlock control;
            ASSERT_EQ(DGifSavedExtensionToGCB(gif, k, &control), GIF_OK);
            // GIF delays count hundredths of a second, so 2 means 50 frames a second.
            EXPECT_EQ(control.DelayTime, 2);
            int wrong = 0;
            for (int y = 0; y < c.height; y++)
                for (int x = 0; x < 320 * c.scale; x++) {
                    // At 2 x 1.2 each frame row shows as 2.4 rows: the nearest one.
                    const int row = c.height == 200 ? y : (2 * y + 1) * 200 / (2 * c.height);
                    // Indices are compared rather than colours, as the palette repeats every 64
                    // entries. For 480 rows, output rows 0 to 5 come from frame rows 0, 0, 1, 1,
                    // 1, 2.
                    wrong += image.RasterBits[y * 320 * c.scale + x] !=
                             frames[k][row * 320 + x / c.scale];
                }
            EXPECT_EQ(wrong, 0) << c.options << " frame " << k;
        }
        DGifCloseFile(gif, &code);
    }
}

// The RGB pixels of a PNG, empty when it cannot be read.
std::vector<uint8_t> png_pixels(const std::string& file, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> pixels;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return pixels;
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it.
    image.format = PNG_FORMAT_RGB;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        pixels.clear();
    width = int(image.width);
    height = int(image.height);
    return pixels;
}

TEST_F(ToolRenderImages, PngFramesShowTheRawFrames) {
    const auto frames = raw_frames(three_passes);
    ASSERT_EQ(tool(std::string("render ") + three_passes + " --png shots"), 0) << err;
    EXPECT_EQ(listing(), "frames.raw\npiccy.raw\nshots\n");
    for (int k = 0; k < 3; k++) {
        int width = 0, height = 0;
        const auto rgb =
            png_pixels(path("shots/frame-0000" + std::to_string(k + 1) + ".png"), width, height);
        ASSERT_EQ(width, 320);
        ASSERT_EQ(height, 200);
        int wrong = 0;
        // Mismatches are counted so that a bad frame gives one failure, not up to 192000. The
        // largest index, 255, reaches byte 64000 + 767, the last of the picture.
        for (int i = 0; i < 64000; i++)
            for (int c = 0; c < 3; c++)
                wrong +=
                    rgb[size_t(i) * 3 + c] != dac_level(picture[64000 + frames[k][i] * 3 + c]);
        EXPECT_EQ(wrong, 0) << "frame " << k;
    }
    // Into a folder from an earlier, longer run: refused, or with --force its frames are
    // replaced by the new ones (none of the old left among them) and other files stay.
    write("shots/notes.txt", {'o', 'k'});
    EXPECT_EQ(tool("render --frames 1 --png shots/ --scale 3"), 1);
    EXPECT_NE(err.find("--force"), std::string::npos) << err;
    EXPECT_TRUE(exists("shots/frame-00003.png"));
    ASSERT_EQ(tool("render --frames 1 --png shots/ --scale 3 --force"), 0) << err;
    int width = 0, height = 0;
    EXPECT_FALSE(png_pixels(path("shots/frame-00001.png"), width, height).empty());
    // 320 * 3: the earlier run's frames were 320 wide, so this one is new.
    EXPECT_EQ(width, 960);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path("shots")))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"frame-00001.png", "notes.txt"}));
    EXPECT_EQ(listing(), "frames.raw\npiccy.raw\nshots\n");
}

TEST_F(ToolRenderImages, FailuresLeaveNothingBehind) {
    write("file", {1});
    struct Case {
        const char* args;
        int status;
    };
    // Status 1 is for runs that fail over a file or folder, 2 for arguments that are refused. The
    // cases share one folder, so each must leave it clean for the next.
    for (const Case& c :
         {Case{"render --picture missing.raw --gif a.gif --png dir", 1},
          Case{"render --png file", 1}, Case{"render --gif no/such/dir/a.gif --png dir", 1},
          Case{"render --gif a.gif --scale 9", 2}, Case{"render --png dir --scale", 2},
          Case{"render --aspect", 2}}) {
        EXPECT_EQ(tool(c.args), c.status) << c.args;
        EXPECT_EQ(listing(), "file\npiccy.raw\n") << c.args;
        if (c.status == 1) {
            EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        }
    }
}

} // namespace
