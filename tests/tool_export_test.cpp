// ripple-tool export and sample: a picture file out as a PNG, and the bundled picture.
#include <png.h>
#include <set>
#include <tuple>

#include "tests/tool_fixture.h"

namespace {

// A decoded picture, its rows packed without padding. When reading fails the sizes stay 0 and
// pixels ends up empty, so a caller's size check catches the failure.
struct Rgb {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels; // 3 bytes each
};

// Reads in libpng's two steps: the first parses the header and fills in the size, the second
// decodes into a buffer that the caller has sized in between.
Rgb read_png(const std::string& file) {
    Rgb rgb;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return rgb;
    // The first step leaves the file's own format here. Asking for RGB makes libpng convert to 3
    // bytes a pixel, and it has to be set before PNG_IMAGE_SIZE, which works from it.
    image.format = PNG_FORMAT_RGB;
    rgb.pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, which the indexing in the tests relies on.
    if (!png_image_finish_read(&image, nullptr, rgb.pixels.data(), 0, nullptr)) {
        rgb.pixels.clear();
        return rgb;
    }
    rgb.width = static_cast<int>(image.width);
    rgb.height = static_cast<int>(image.height);
    return rgb;
}

// Pixels by position, palette with every DAC level and some values past 63.
std::vector<uint8_t> known_picture() {
    // 320 x 200 pixel indices, 64000 bytes, then 256 palette entries of 3 bytes, 768 more.
    std::vector<uint8_t> picture(64768);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            picture[y * 320 + x] = static_cast<uint8_t>(x + y * 7);
    // 5 and 67 share no factor, so i * 5 % 67 passes through every value from 0 to 66. Every
    // eleventh byte gets 64 on top: i = 11 gives 55 + 64 = 119, whose low 6 bits are still 55.
    for (int i = 0; i < 768; i++)
        picture[64000 + i] = static_cast<uint8_t>(i * 5 % 67 + (i % 11 == 0 ? 64 : 0));
    return picture;
}

// The level the display shows for a DAC value: its low 6 bits, times 4, plus the top two
// bits again (so that 63 is 255).
int level(uint8_t dac) {
    // The mask makes a byte past 63 count as its low bits: 119 becomes 55, and the result is 220 +
    // 3 = 223.
    const int six = dac & 63;
    return six * 4 + six / 16;
}

class ToolExport : public ToolDirectory {};

TEST_F(ToolExport, PixelsGetTheirPaletteColour) {
    const auto picture = known_picture();
    write("piccy.raw", picture);
    struct Case {
        const char* args;
        int width, height;
        int (*row_of)(int y); // the picture row shown at output row y
    };
    // With --aspect the 200 rows become 240 times the scale. At scale 5 that is exactly 6 output
    // rows for each picture row. At scale 1 some rows repeat, and the row under the output row's
    // centre is taken: y = 2 gives 1000 / 480 = 2 and y = 3 gives 1400 / 480 = 2.
    const Case cases[] = {
        {"export -o a.png", 320, 200, [](int y) { return y; }},
        {"export piccy.raw -o a.png --scale 2 --force", 640, 400, [](int y) { return y / 2; }},
        {"export --aspect --scale 5 -o a.png --force", 1600, 1200, [](int y) { return y / 6; }},
        {"export --aspect -o a.png --force", 320, 240,
         [](int y) { return (2 * y + 1) * 200 / 480; }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(tool(c.args), 0) << c.args << ": " << err;
        const Rgb png = read_png(path("a.png"));
        ASSERT_EQ(png.width, c.width) << c.args;
        ASSERT_EQ(png.height, c.height) << c.args;
        // Taken from the width, because --aspect changes the height alone.
        const int scale = c.width / 320;
        // Mismatches are counted and checked once per case; the largest output has 5.76 million
        // bytes, far too many for a message each.
        int wrong = 0;
        for (int y = 0; y < png.height; y++)
            for (int x = 0; x < png.width; x++) {
                // Columns repeat scale times, so x / scale is the picture column. The index then
                // selects 3 palette bytes from offset 64000.
                const uint8_t index = picture[c.row_of(y) * 320 + x / scale];
                for (int k = 0; k < 3; k++)
                    wrong += png.pixels[(y * png.width + x) * 3 + k] !=
                             level(picture[64000 + index * 3 + k]);
            }
        EXPECT_EQ(wrong, 0) << c.args;
    }
}

// The two ends of the range: a DAC value of 63 must come out as 255, not 252, and 0 must stay 0.
TEST_F(ToolExport, BlackAndWhiteAreFull) {
    std::vector<uint8_t> picture(64768, 0);
    for (int i = 0; i < 32000; i++)
        picture[i] = 1;
    // Entry 1 of the palette starts at 64000 + 3. The upper 100 rows use it, and the lower 100 use
    // entry 0, which stays black.
    picture[64003] = picture[64004] = picture[64005] = 63;
    write("p.raw", picture);
    ASSERT_EQ(tool("export p.raw -o bw.png"), 0) << err;
    const Rgb png = read_png(path("bw.png"));
    // Must hold before the lines below index the pixels: a failed read leaves the vector empty.
    ASSERT_EQ(png.pixels.size(), 64000u * 3);
    EXPECT_EQ(png.pixels[0], 255);
    EXPECT_EQ(png.pixels[64000 * 3 - 1], 0);
}

TEST_F(ToolExport, PictureFilesOfAnotherSizeAreRefused) {
    // The demo reads what a short file lacks as black; export and icon say it is not a
    // picture file, whatever the size, and write nothing.
    for (size_t size : {0, 63999, 64000, 64003, 64767, 64769, 70000}) {
        write("odd.raw", std::vector<uint8_t>(size, 9));
        for (const char* command : {"export odd.raw -o odd.png", "icon odd.raw -o odd.png"}) {
            EXPECT_EQ(tool(command), 1) << command << ", " << size << " bytes";
            // rfind from position 0 can match only at the very start, so this tests for a prefix.
            EXPECT_EQ(err.rfind("ripple-tool: odd.raw: not a picture file (", 0), 0u) << err;
            // The first newline is also the last character, so the message is a single line.
            EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
            EXPECT_FALSE(exists("odd.png"));
        }
    }
    // The same filler at the right size is accepted, which shows that the size alone caused the
    // refusals above.
    write("odd.raw", std::vector<uint8_t>(64768, 9));
    EXPECT_EQ(tool("export odd.raw -o odd.png"), 0) << err;
}

// Exit status 2 stands for a command line the tool does not accept and comes with the usage text;
// 1 stands for work that failed and comes with one line.
TEST_F(ToolExport, BadArgumentsAndMissingFiles) {
    // Present so that the cases that name no input fail for the reason they are meant to, not for
    // want of a picture.
    write("piccy.raw", known_picture());
    struct Case {
        const char* args;
        int status;
    };
    const Case cases[] = {
        {"export", 2},
        {"export piccy.raw", 2},
        {"export -o x.png --scale 0", 2},
        {"export -o x.png --scale 9", 2},
        {"export -o x.png --scale two", 2},
        {"export -o x.png --shiny", 2},
        {"export a.raw b.raw -o x.png", 2},
        {"export missing.raw -o x.png", 1},
        {"export . -o x.png", 1},
        {"export -o no/such/dir/x.png", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tool(c.args), c.status) << c.args;
        EXPECT_EQ(err.find('\n') != std::string::npos, true) << c.args;
        if (c.status == 2)
            EXPECT_NE(err.find("usage:"), std::string::npos) << c.args;
        else
            EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    }
    // Checked after all the cases, so none of them may have left an output. listing skips names
    // that begin with a dot.
    EXPECT_EQ(listing(), "piccy.raw\n");
}

// What makes a picture good for the effect: every index used, distinct 6-bit colours, and
// an index 0 that the scene itself shows.
void expect_full_picture(const std::vector<uint8_t>& picture, const std::string& what) {
    // Comes first because the loops below index up to byte 64767. A failed ASSERT leaves this
    // helper, not the test that called it.
    ASSERT_EQ(picture.size(), 64768u) << what;
    std::vector<int> uses(256, 0);
    for (int i = 0; i < 64000; i++)
        uses[picture[i]]++;
    for (int index = 0; index < 256; index++)
        EXPECT_GT(uses[index], 0) << what << ": index " << index << " unused";
    std::set<std::tuple<int, int, int>> colours;
    for (int index = 0; index < 256; index++) {
        const uint8_t* c = &picture[64000 + index * 3];
        EXPECT_LE(std::max({c[0], c[1], c[2]}), 63) << what << ": index " << index;
        // The set drops duplicates, so its size reaches 256 only if no two entries share a colour.
        colours.insert({c[0], c[1], c[2]});
    }
    EXPECT_EQ(colours.size(), 256u) << what;
}

TEST_F(ToolExport, SampleUsesTheWholePalette) {
    ASSERT_EQ(tool("sample"), 0) << err;
    expect_full_picture(read("piccy.raw"), "ripple-tool sample");
    // Not replaced without --force.
    write("piccy.raw", {1, 2, 3});
    // Without -o the sample goes to piccy.raw, which now holds three bytes and must survive the
    // refusal.
    EXPECT_EQ(tool("sample"), 1);
    EXPECT_NE(err.find("piccy.raw"), std::string::npos) << err;
    EXPECT_EQ(read("piccy.raw"), (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_EQ(tool("sample -o piccy.raw --force"), 0) << err;
    EXPECT_EQ(read("piccy.raw").size(), 64768u);
    EXPECT_EQ(listing(), "piccy.raw\n") << "no temporary file is left";
    EXPECT_EQ(tool("sample --bogus"), 2);
}

// The bundled picture is what the sample command draws, to the byte: the scene, the quantiser
// and the file writer together make it again.
TEST_F(ToolExport, SampleDrawsTheBundledPictureByteForByte) {
    std::ifstream in(RIPPLE_SOURCE_DIR "/assets/piccy.raw", std::ios::binary);
    const std::vector<uint8_t> bundled{std::istreambuf_iterator<char>(in),
                                       std::istreambuf_iterator<char>()};
    // Also catches a bundled file that could not be opened, which would read as empty.
    ASSERT_EQ(bundled.size(), 64768u);
    ASSERT_EQ(tool("sample"), 0) << err;
    const std::vector<uint8_t> drawn = read("piccy.raw");
    ASSERT_EQ(drawn.size(), bundled.size());
    // Counting tells a maintainer whether a stray byte or the whole picture has changed.
    size_t differing = 0;
    for (size_t i = 0; i < drawn.size(); i++)
        differing += drawn[i] != bundled[i];
    EXPECT_EQ(differing, 0u) << "bytes differ from assets/piccy.raw";
}

TEST_F(ToolExport, BundledPictureIsComplete) {
    std::ifstream in(RIPPLE_SOURCE_DIR "/assets/piccy.raw", std::ios::binary);
    expect_full_picture({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()},
                        "assets/piccy.raw");
}

// The icon is the middle square of the 4:3 display (240 of the 320 columns, every row) of a
// frame of the demo with the pointer in the middle, each icon pixel taken from under its centre.
TEST_F(ToolExport, IconIsTheMiddleOfARenderedFrame) {
    write("piccy.raw", known_picture());
    // The icon is expected to match the last of this many rendered frames, so this number has to
    // follow the icon command if its frame changes.
    const int passes = 24;
    ASSERT_EQ(tool("render --frames " + std::to_string(passes) + " --raw frames.raw"), 0) << err;
    const auto frames = read("frames.raw");
    // Raw frames hold palette indices alone, 64000 bytes each; the colours are looked up in the
    // picture's own palette below.
    ASSERT_EQ(frames.size(), passes * 64000u);
    const uint8_t* last = frames.data() + (passes - 1) * 64000;
    const auto picture = known_picture();
    for (int size : {48, 256}) {
        SCOPED_TRACE(size);
        ASSERT_EQ(tool("icon -o icon.png --force --size " + std::to_string(size)), 0) << err;
        const Rgb png = read_png(path("icon.png"));
        ASSERT_EQ(png.width, size);
        ASSERT_EQ(png.height, size);
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) {
                // The square starts at column 40 and 2 * x + 1 over 2 * size is the pixel's
                // centre. At size 48, x = 0 gives 40 + 240 / 96 = 42 and x = 47 gives 40 + 22800 /
                // 96 = 277.
                const int column = 40 + (2 * x + 1) * 240 / (2 * size);
                const int row = (2 * y + 1) * 200 / (2 * size);
                const uint8_t* dac = &picture[64000 + last[row * 320 + column] * 3];
                const uint8_t* got = &png.pixels[(y * size + x) * 3];
                // Comparing whole tuples prints both colours on failure, and the ASSERT stops at
                // the first wrong pixel.
                ASSERT_EQ(std::tuple(got[0], got[1], got[2]),
                          std::tuple(level(dac[0]), level(dac[1]), level(dac[2])))
                    << x << "," << y;
            }
    }
    for (const char* bad : {"icon -o i.png --size 15", "icon -o i.png --size 513", "icon"})
        EXPECT_EQ(tool(bad), 2) << bad;
    EXPECT_EQ(tool("icon missing.raw -o i.png"), 1);
    EXPECT_FALSE(exists("i.png"));
}

TEST_F(ToolExport, VersionIsTheRelease) {
    EXPECT_EQ(tool("--version"), 0);
    // The whole of stdout is compared, so any extra line fails.
    EXPECT_EQ(out, "ripple-tool " RIPPLE_VERSION "\n");
    EXPECT_EQ(err, "");
}

TEST_F(ToolExport, HelpForEveryCommand) {
    // The empty entry checks the tool's own --help; the others end in a space because the option
    // is appended directly.
    for (const char* command : {"", "import ", "export ", "render ", "sample ", "icon "}) {
        EXPECT_EQ(tool(std::string(command) + "--help"), 0) << command;
        EXPECT_NE(out.find("usage:"), std::string::npos) << command;
        EXPECT_NE(out.find("example:"), std::string::npos) << command;
        // Help that was asked for belongs on stdout, while usage after a bad argument is looked
        // for in stderr.
        EXPECT_EQ(err, "") << command;
    }
}

} // namespace
