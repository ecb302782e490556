// ripple-tool import: decoding, fitting to the 4:3 screen, quantising, and clean refusals.
#include <cmath>
#include <functional>
#include <png.h>
#include <zlib.h>

#include "pipeline/picture_pipeline.h"
#include "tests/picture_colours.h"
#include "tests/tool_fixture.h"
#include "tool/gif_writer.h"
#include "tool/import.h"
#include "tool/indexed_image.h"

namespace {

// width x height RGBA pixels from a function of the position.
std::vector<uint8_t> draw(int width, int height, const std::function<Colour(int, int)>& at) {
    // Widening the first factor makes the whole product a size_t, so a large image cannot overflow
    // int.
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const Colour c = at(x, y);
            uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            // The casts keep only the low 8 bits, so at must return values from 0 to 255. Every
            // pixel is opaque; a test that wants transparency changes the alpha bytes afterwards.
            p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = 255;
        }
    return rgba;
}

// Encodes tightly packed RGBA as a PNG in memory, so the tests need no image files of their own.
std::vector<uint8_t> png_of(int width, int height, const std::vector<uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports how much memory the PNG needs; the second call does
    // the writing.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::vector<uint8_t> png(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr));
    // The second call sets size to the number of bytes written, so anything beyond it is cut off.
    png.resize(size);
    return png;
}

// Goes through a real PNG, so the tests that use it cover decoding as well as fitting and
// quantising. PNG is lossless, so any difference in colour comes from import itself.
std::vector<uint8_t> import_png(int width, int height, const std::vector<uint8_t>& rgba, Fit fit,
                                bool dither = false) {
    const auto png = png_of(width, height, rgba);
    std::vector<uint8_t> picture;
    std::string error;
    EXPECT_TRUE(import_image(png.data(), png.size(), fit, dither, picture, error)) << error;
    return picture;
}

// Checks the form of a picture file: 64000 indices, then 768 palette bytes that each fit in the
// DAC's 6 bits.
void expect_picture_file(const std::vector<uint8_t>& picture) {
    ASSERT_EQ(picture.size(), 64768u);
    for (size_t i = 64000; i < picture.size(); i++)
        ASSERT_LE(picture[i], 63) << "palette byte " << i - 64000;
}

TEST(Import, GreyRampStaysARamp) {
    // A 4:3 image: every screen column gets one grey level, and the levels only rise.
    const auto rgba = draw(640, 480, [](int x, int) {
        const int v = x * 255 / 639;
        return Colour{v, v, v};
    });
    const auto picture = import_png(640, 480, rgba, Fit::cover);
    expect_picture_file(picture);
    // Starts below every level, so a first column of 0 passes the rising check.
    int previous = -1;
    for (int x = 0; x < 320; x++) {
        const Colour c = shown(picture, x, 100);
        EXPECT_EQ(c.r, c.g);
        EXPECT_EQ(c.g, c.b);
        // The source levels under this column average to this.
        const double expected = (2 * x + 0.5) * 255 / 639;
        // Screen column x covers source columns 2x and 2x + 1, whose mean position is 2x + 0.5:
        // column 100 expects 200.5 * 255 / 639, about 80. DAC levels lie about 4 apart on the 0 to
        // 255 scale, so 5 allows for one step.
        EXPECT_LE(std::abs(c.r - expected), 5.0) << "column " << x;
        EXPECT_GE(c.r, previous) << "column " << x;
        previous = c.r;
        // Every row the same, but for a level exactly between two DAC steps, which may
        // go either way.
        for (int y = 0; y < 200; y += 7)
            EXPECT_LE(distance(shown(picture, x, y), c), 5) << x << "," << y;
    }
}

TEST(Import, ColourGradientWithinQuantisationError) {
    // Red follows x and green follows y while blue stays put, so the image needs far more than 256
    // colours and has to be approximated.
    const auto at = [](int x, int y) { return Colour{x * 255 / 399, y * 255 / 299, 96}; };
    const auto rgba = draw(400, 300, at);
    for (bool dither : {false, true}) {
        const auto picture = import_png(400, 300, rgba, Fit::cover, dither);
        expect_picture_file(picture);
        long total = 0;
        int worst = 0;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++) {
                // Maps the centre of a screen pixel back to the source: 400 / 320 is 1.25 and 300
                // / 200 is 1.5. Screen pixel 100,100 compares with source pixel 125,150.
                const Colour want = at(int((x + 0.5) * 1.25), int((y + 0.5) * 1.5));
                const int d = distance(shown(picture, x, y), want);
                total += d;
                worst = std::max(worst, d);
            }
        // 256 colours over a 256 x 256 plane leave steps of about 16 levels.
        EXPECT_LT(total / 64000.0, 8.0) << "dither " << dither;
        // Dithering mixes neighbouring palette colours, so a single pixel may lie further from its
        // source than the nearest colour would. The worst case is therefore looser with it, while
        // the bound on the average stays the same.
        EXPECT_LE(worst, dither ? 48 : 24) << "dither " << dither;
    }
}

const Colour black{0, 0, 0};

// Three bands across (or down): a quarter red, a half green, a quarter blue.
std::vector<uint8_t> bands(int width, int height, bool down) {
    return draw(width, height, [=](int x, int y) {
        // Numbers the quarters 0 to 3; the two middle ones share green. At width 800 red ends at
        // column 199 and blue starts at 600.
        const int t = down ? y * 4 / height : x * 4 / width;
        return t == 0 ? red : t == 3 ? blue : green;
    });
}

// Each case pairs a source and a fit with the colour expected at every screen position. The screen
// is 4:3 though it has 320 x 200 pixels, so its pixels are taller than wide and the shapes are
// worked out from 4:3, not from 320:200.
TEST(Import, FitModes) {
    struct Case {
        const char* name;
        int width, height;
        std::vector<uint8_t> rgba;
        Fit fit;
        std::function<Colour(int x, int y)> expected;
    };
    // Cover keeps a 4:3 part from the middle. Of 800 x 300 that is columns 200 to 599, exactly the
    // green band. Of 300 x 800 it is 225 rows, about 288 to 512, well inside the green rows 200 to
    // 599. Stretch keeps the quarters, so the bands change at columns 80 and 240 or at rows 50 and
    // 150.
    const Case cases[] = {
        // A wide image: cover crops to its middle half; stretch squeezes all three bands.
        {"wide cover", 800, 300, bands(800, 300, false), Fit::cover,
         [](int, int) { return green; }},
        {"tall cover", 300, 800, bands(300, 800, true), Fit::cover, [](int, int) { return green; }},
        {"wide stretch", 800, 300, bands(800, 300, false), Fit::stretch,
         [](int x, int) { return x < 80    ? red
                                 : x < 240 ? green
                                           : blue; }},
        {"tall stretch", 300, 800, bands(300, 800, true), Fit::stretch,
         [](int, int y) { return y < 50    ? red
                                 : y < 150 ? green
                                           : blue; }},
        // 2:1 on a 4:3 screen: 200 x (4/3) / 2 = 133 rows, centred.
        {"wide contain", 200, 100, draw(200, 100, [](int, int) { return white; }), Fit::contain,
         [](int, int y) { return y >= 33 && y < 166 ? white : black; }},
        // 1:2: 320 x (1/2) / (4/3) = 120 columns, centred.
        {"tall contain", 100, 200, draw(100, 200, [](int, int) { return white; }), Fit::contain,
         [](int x, int) { return x >= 100 && x < 220 ? white : black; }},
        // A 4:3 image fills the screen in every mode: its lower half is the lower 100 rows.
        {"4:3 cover", 400, 300, draw(400, 300, [](int, int y) { return y < 150 ? black : white; }),
         Fit::cover, [](int, int y) { return y < 100 ? black : white; }},
        {"4:3 contain", 400, 300, draw(400, 300, [](int x, int) { return x < 200 ? blue : white; }),
         Fit::contain, [](int x, int) { return x < 160 ? blue : white; }},
    };
    for (const Case& c : cases) {
        const auto picture = import_png(c.width, c.height, c.rgba, c.fit);
        expect_picture_file(picture);
        // Counted over the whole screen, so a border that is off by a single row or column already
        // fails.
        int wrong = 0;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++)
                wrong += distance(shown(picture, x, y), c.expected(x, y)) > 4;
        EXPECT_EQ(wrong, 0) << c.name;
        // Picks the contain cases whose corner is expected to be black, that is, those with a
        // border. The 4:3 contain case has blue in its corner and is passed over.
        if (c.fit == Fit::contain && c.expected(0, 0).r == 0 && c.expected(0, 0).b == 0) {
            // The border is index 0 itself, and index 0 is black.
            EXPECT_EQ(picture[0], 0) << c.name;
            // The last pixel as well as the first, so the border is checked on both sides of the
            // image.
            EXPECT_EQ(picture[63999], 0) << c.name;
            EXPECT_EQ(picture[64000] + picture[64001] + picture[64002], 0) << c.name;
        }
    }
}

TEST(Import, FineDetailIsAveragedNotSampled) {
    // One-pixel checks and stripes, stretched by whole factors: every screen pixel covers
    // whole pairs of them, so it is the mean grey; picking source pixels would give black
    // or white.
    const auto grey = [](int v) { return Colour{v, v, v}; };
    struct Case {
        const char* name;
        int width, height;
        std::function<Colour(int, int)> at;
    };
    // The checks put 2 x 2 source pixels under each screen pixel, and the stripes put 4 in a line.
    // Half of them are white, so the mean is 127.5, compared below with 128. The mean is one of
    // stored values: averaging in linear light would give about 188 and fail.
    const Case cases[] = {
        {"checks", 640, 400, [&](int x, int y) { return grey((x + y) % 2 * 255); }},
        {"stripes across", 320, 800, [&](int, int y) { return grey(y % 2 * 255); }},
        {"stripes down", 1280, 200, [&](int x, int) { return grey(x % 2 * 255); }},
    };
    for (const Case& c : cases) {
        const auto picture =
            import_png(c.width, c.height, draw(c.width, c.height, c.at), Fit::stretch);
        int wrong = 0;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++)
                wrong += distance(shown(picture, x, y), grey(128)) > 6;
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST(Import, TransparentPixelsLieOnBlack) {
    std::vector<uint8_t> rgba = draw(64, 48, [](int, int) { return white; });
    // Steps through the first 24 of 48 rows, one pixel of 4 bytes at a time. The colour bytes stay
    // white, so a decoder that ignored alpha would show white here.
    for (size_t i = 0; i < rgba.size() / 2; i += 4)
        rgba[i + 3] = 0; // top half transparent
    const auto picture = import_png(64, 48, rgba, Fit::stretch);
    // Rows 20 and 180 lie far from the edge at row 100, where the two halves may blend.
    EXPECT_EQ(distance(shown(picture, 160, 20), black), 0);
    EXPECT_EQ(distance(shown(picture, 160, 180), white), 0);
}

TEST(Import, SmallImagesAreEnlargedSmoothly) {
    // 4 x 3 pixels, black to white across: the screen ramps between the pixel centres.
    const auto rgba = draw(4, 3, [](int x, int) { return Colour{x * 85, x * 85, x * 85}; });
    // The source is 4:3 already, so cover crops nothing, and each source pixel is 80 columns wide
    // with its centre at 40, 120, 200 or 280.
    const auto picture = import_png(4, 3, rgba, Fit::cover);
    // Columns 0 and 319 lie outside the outermost centres, so they must hold the edge values
    // unchanged.
    EXPECT_EQ(shown(picture, 0, 100).r, 0);
    EXPECT_EQ(shown(picture, 319, 100).r, 255);
    // Column 160 is halfway between the centres of levels 85 and 170, so about 128 is expected.
    // Repeating the nearest pixel would give 85 or 170, both outside the limits below.
    const int middle = shown(picture, 160, 100).r;
    EXPECT_GT(middle, 100);
    EXPECT_LT(middle, 155);
}

TEST(Import, AnimatedGifGivesItsFirstFrame) {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/ripple-import-gif.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string file = std::string(pattern) + "/two.gif";
    // Three bytes an entry, with 255 for full strength: this palette is not in the 6-bit levels of
    // a picture file.
    std::vector<uint8_t> palette(768, 0);
    palette[3] = 255;     // 1: red
    palette[6 + 2] = 255; // 2: blue
    palette[9 + 1] = 255; // 3: green
    // The second frame is green all over, a colour the first lacks, so a mix-up of the frames
    // cannot pass for the right answer.
    std::vector<uint8_t> first(64 * 48), second(64 * 48, 3);
    for (int i = 0; i < 64 * 48; i++)
        first[i] = i % 64 < 32 ? 1 : 2;
    OutputTarget target;
    std::string planned;
    // Fills in target, which the writer is built on, so it has to succeed first.
    ASSERT_TRUE(plan_file_output(file, false, target, planned)) << planned;
    GifWriter gif(target);
    // The chain keeps the calls in order, open, frames, finish, and stops at the first that fails,
    // whose message is then printed.
    ASSERT_TRUE(gif.open(64, 48, palette, 2) && gif.add_frame(first.data()) &&
                gif.add_frame(second.data()) && gif.finish())
        << gif.error();
    std::string bytes, error;
    std::vector<uint8_t> picture;
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The file is in memory by now, and removing the directory before the next ASSERT means a
    // failed import leaves nothing behind in /tmp.
    std::filesystem::remove_all(pattern);
    ASSERT_TRUE(import_image(bytes.data(), bytes.size(), Fit::cover, false, picture, error))
        << error;
    // Columns 40 and 280 are in the middle of the left and right halves, away from the seam at
    // 160.
    EXPECT_EQ(distance(shown(picture, 40, 100), red), 0);
    EXPECT_EQ(distance(shown(picture, 280, 100), blue), 0);
}

// A PNG whose header claims width x height, with a few bytes of image data.
std::vector<uint8_t> png_claiming(uint32_t width, uint32_t height) {
    // Starts from a valid 2 x 2 PNG, so that the claimed size is the one thing wrong with the
    // result.
    auto png = png_of(2, 2, draw(2, 2, [](int, int) { return white; }));
    // Width and height sit at 16..23, the header's checksum at 29..32.
    for (int i = 0; i < 4; i++) {
        // PNG numbers are big-endian, highest byte first: 100000 is 0x000186A0 and is stored as 00
        // 01 86 A0.
        png[16 + i] = uint8_t(width >> (24 - 8 * i));
        png[20 + i] = uint8_t(height >> (24 - 8 * i));
    }
    // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12. Left as it
    // was, it would make the file a corrupt PNG, and the size limit would not be what refuses it.
    const uint32_t crc = uint32_t(crc32(0, &png[12], 17));
    for (int i = 0; i < 4; i++)
        png[29 + i] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

// Runs import_image directly to check three things about each refusal: how the reason begins, that
// it is a single line, and whether any decoder recognised the bytes.
TEST(Import, RefusalsNameTheReason) {
    const auto good = png_of(64, 48, draw(64, 48, [](int x, int) { return x < 32 ? red : blue; }));
    auto corrupt = good;
    // Flips four bits of one byte in the middle and leaves the signature intact, so the data is
    // still claimed as a PNG.
    corrupt[corrupt.size() / 2] ^= 0x55;
    const std::string text = "just some words\n";
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t max_pixels;
        const char* reason;
        bool unclaimed; // no decoder claims it: for the demo, a picture file then
    };
    // The first 1000-pixel limit case uses the good image, which has 64 * 48 = 3072 pixels, so it
    // is refused for its size though nothing else is wrong. The truncated PNG keeps its signature,
    // and so counts as claimed.
    const Case cases[] = {
        {"empty", {}, default_max_image_pixels, "not an image", true},
        {"text", {text.begin(), text.end()}, default_max_image_pixels, "not an image", true},
        {"truncated PNG",
         {good.begin(), good.begin() + long(good.size() / 2)},
         default_max_image_pixels,
         "not an image",
         false},
        {"corrupt PNG", corrupt, default_max_image_pixels, "not an image", false},
        {"PNG claiming 100000 x 100000", png_claiming(100000, 100000), default_max_image_pixels,
         "too large to decode", false},
        {"more pixels than allowed", good, 1000, "too large to decode", false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> picture;
        std::string error;
        // Starts as the opposite of what is expected, so a call that never sets it fails the
        // check.
        bool unclaimed = !c.unclaimed;
        EXPECT_FALSE(import_image(c.bytes.data(), c.bytes.size(), Fit::cover, true, picture, error,
                                  c.max_pixels, &unclaimed))
            << c.name;
        EXPECT_EQ(unclaimed, c.unclaimed) << c.name;
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.name << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
    }
}

class ToolImport : public ToolDirectory {};

TEST_F(ToolImport, WritesThePictureFile) {
    // Blue is 200 everywhere, so no part of the image is black and the border can be told from it.
    const auto rgba = draw(200, 100, [](int x, int y) { return Colour{x, y * 2, 200}; });
    write("photo.png", png_of(200, 100, rgba));
    ASSERT_EQ(tool("import photo.png"), 0) << err;
    const auto picture = read("piccy.raw");
    expect_picture_file(picture);
    ASSERT_EQ(tool("import photo.png -o contain.raw --fit contain --no-dither"), 0) << err;
    const auto contained = read("contain.raw");
    expect_picture_file(contained);
    // A 2:1 image leaves bars above and below under contain, so the first pixel is border, index
    // 0, while the centre pixel has to be image.
    EXPECT_EQ(contained[0], 0);
    EXPECT_NE(contained[100 * 320 + 160], 0);
    // The same as the library gives.
    std::vector<uint8_t> direct;
    std::string error;
    const auto png = read("photo.png");
    ASSERT_TRUE(import_image(png.data(), png.size(), Fit::contain, false, direct, error));
    // Byte for byte, with the same fit and no dithering, so the command must add nothing of its
    // own to the library's result.
    EXPECT_EQ(contained, direct);
    EXPECT_EQ(listing(), "contain.raw\nphoto.png\npiccy.raw\n");
}

TEST_F(ToolImport, KeepsAnExistingFileUnlessForced) {
    write("photo.png", png_of(8, 6, draw(8, 6, [](int, int) { return green; })));
    // Three bytes that no import would write, so both the refusal and the later replacement show
    // in the contents.
    write("piccy.raw", {7, 7, 7});
    EXPECT_EQ(tool("import photo.png"), 1);
    EXPECT_NE(err.find("piccy.raw"), std::string::npos) << err;
    // The message has to tell the user the way out, not just that the file exists.
    EXPECT_NE(err.find("--force"), std::string::npos) << err;
    EXPECT_EQ(read("piccy.raw"), (std::vector<uint8_t>{7, 7, 7}));
    ASSERT_EQ(tool("import photo.png --force"), 0) << err;
    EXPECT_EQ(read("piccy.raw").size(), 64768u);
}

TEST_F(ToolImport, BadInputLeavesNoOutput) {
    const auto good = png_of(64, 48, draw(64, 48, [](int, int) { return red; }));
    // The last 20 bytes are the 12 of the end chunk and 8 of the chunk before it, so the damage
    // reaches past the end marker.
    write("truncated.png", {good.begin(), good.begin() + long(good.size() - 20)});
    auto corrupt = good;
    corrupt[good.size() / 2] ^= 0xff;
    write("corrupt.png", corrupt);
    write("notes.txt", {'h', 'i', '\n'});
    // Claims 3.6 billion pixels in a file of a few dozen bytes.
    write("huge.png", png_claiming(60000, 60000));
    std::filesystem::create_directory(path("folder"));
    // Taken after the inputs are in place; comparing with it at the end shows that none of the
    // runs left out.raw or any other visible file.
    const std::string before = listing();
    for (const char* name :
         {"truncated.png", "corrupt.png", "notes.txt", "huge.png", "folder", "missing.png"}) {
        EXPECT_EQ(tool(std::string("import ") + name + " -o out.raw"), 1) << name;
        EXPECT_EQ(err.rfind(std::string("ripple-tool: ") + name + ": ", 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    }
    // err still holds the message of the loop's last run, so missing.png has to stay last in the
    // list.
    EXPECT_NE(err.find("No such file"), std::string::npos) << err;
    // Run a second time because the later names in the loop have overwritten its message.
    EXPECT_EQ(tool("import huge.png -o out.raw"), 1);
    EXPECT_NE(err.find("too large to decode"), std::string::npos) << err;
    EXPECT_EQ(listing(), before);
}

TEST_F(ToolImport, ChunkRunningPastTheEndIsRefusedAtOnce) {
    // After the header, a chunk that claims 2 GB that are not there: read as if they were,
    // such a file kept the decoder busy for ever.
    auto png = png_of(8, 6, draw(8, 6, [](int, int) { return green; }));
    png.resize(8 + 25); // the signature and the header chunk
    // The first four bytes are the length, 0x7fffffff or 2147483647, then comes the type tEXt, and
    // just three bytes of data follow.
    const uint8_t chunk[] = {0x7f, 0xff, 0xff, 0xff, 't', 'E', 'X', 't', 'a', 'b', 'c'};
    png.insert(png.end(), std::begin(chunk), std::end(chunk));
    write("endless.png", png);
    // Calls the shell itself instead of tool() so that timeout can stop a decoder that hangs;
    // timeout then exits with 124, while a refusal gives 1.
    const int status = std::system(
        ("cd '" + dir + "' && timeout 30 " RIPPLE_TOOL " import endless.png 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "124: still decoding after 30 s";
    EXPECT_FALSE(exists("piccy.raw"));
}

TEST_F(ToolImport, BadArgumentsExitTwo) {
    // The input exists, so the cases that name it fail for their arguments. The pair a.png and
    // b.png does not exist and still has to give 2, not the 1 of a missing file.
    write("photo.png", png_of(8, 6, draw(8, 6, [](int, int) { return green; })));
    for (const char* args : {"import", "import photo.png --fit squash", "import photo.png --fit",
                             "import photo.png -o", "import a.png b.png", "import photo.png -x"}) {
        EXPECT_EQ(tool(args), 2) << args;
        EXPECT_NE(err.find("usage: ripple-tool import"), std::string::npos) << args;
    }
    EXPECT_EQ(listing(), "photo.png\n");
}

} // namespace

namespace {

// The pipeline on its own, as the browser and the desktop run it on their decoders' pixels:
// for a lossless image small enough to be decoded unshrunk, the same bytes as import, for
// every fit and with or without dithering, whatever the row pitch.
TEST(PicturePipeline, GivesImportsBytesForTheSamePixels) {
    // Not 4:3, so cover, contain and stretch each have something different to do.
    const int width = 150, height = 130;
    const auto rgba = draw(width, height, [](int x, int y) {
        // The remainders keep every value within a byte, which draw relies on, and give many more
        // than 256 colours to quantise.
        return Colour{(x * 7) % 256, (y * 3 + x) % 256, (x * y) % 256};
    });
    // Rows of 600 bytes with 12 more between them, so a row starts every 612 bytes.
    const size_t pitch = size_t(width) * 4 + 12;
    // The gaps hold 0xee instead of zeros, so reading them as pixels would change the colours and
    // show up below.
    std::vector<uint8_t> padded(pitch * height, 0xee);
    for (int y = 0; y < height; y++)
        std::copy_n(&rgba[size_t(y) * width * 4], size_t(width) * 4, &padded[y * pitch]);
    for (const Fit fit : {Fit::cover, Fit::contain, Fit::stretch})
        for (const bool dither : {false, true}) {
            SCOPED_TRACE(testing::Message() << "fit " << int(fit) << " dither " << dither);
            // The reference result, which has gone through PNG encoding and decoding; the two
            // calls below get the pixels directly.
            const auto imported = import_png(width, height, rgba, fit, dither);
            std::vector<uint8_t> tight, spaced;
            std::string error;
            ASSERT_TRUE(picture_from_pixels(rgba.data(), width, height, size_t(width) * 4, fit,
                                            dither, tight, error))
                << error;
            ASSERT_TRUE(picture_from_pixels(padded.data(), width, height, pitch, fit, dither,
                                            spaced, error))
                << error;
            EXPECT_EQ(tight, imported);
            EXPECT_EQ(spaced, imported);
        }
}

// Every case starts from a valid 4 x 4 image and spoils one argument, so the reason can only come
// from that one.
TEST(PicturePipeline, RefusesPixelsItCannotRead) {
    // 4 x 4 pixels of 4 bytes. A row needs 16 bytes, so the pitch of 15 in the last case would
    // make each row start inside the one before.
    const std::vector<uint8_t> rgba(16 * 4, 0x80);
    struct Case {
        const uint8_t* pixels;
        int width, height;
        size_t pitch;
        std::string reason;
    } cases[] = {
        {nullptr, 4, 4, 16, "the image has no pixels"},
        {rgba.data(), 0, 4, 16, "the image has no pixels"},
        {rgba.data(), 4, -1, 16, "the image has no pixels"},
        {rgba.data(), 4, 4, 15, "the image's rows overlap"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> picture;
        std::string error;
        EXPECT_FALSE(picture_from_pixels(c.pixels, c.width, c.height, c.pitch, default_fit,
                                         default_dither, picture, error));
        // The whole message is compared here, not just its beginning.
        EXPECT_EQ(error, c.reason);
        // A refusal must leave the caller's picture as it was, here empty.
        EXPECT_TRUE(picture.empty());
    }
}

} // namespace
