// ripple-tool import on files as cameras and other programs write them: every format it
// reads, EXIF orientation, CMYK JPEGs, ICC profiles, and truncated files. The images are
// made here, by ImageMagick's convert (as a user would make them) or byte by byte.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <lcms2.h>
#include <png.h>

#include "tests/picture_colours.h"
#include "tests/tool_fixture.h"
#include "tool/indexed_image.h"

namespace {

class ToolPhoto : public ToolDirectory {
  protected:
    // Runs ImageMagick's convert in the scratch folder; fails the test when it cannot.
    void convert(const std::string& args) {
        const std::string command = "cd '" + dir + "' && convert " + args + " 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << "convert " << args;
    }
    // Imports name with --fit stretch; the picture, empty when the import failed.
    std::vector<uint8_t> imported(const std::string& name) {
        std::remove(path("out.raw").c_str());
        if (tool("import " + name + " -o out.raw --fit stretch --no-dither") != 0) {
            ADD_FAILURE() << name << ": " << err;
            return {};
        }
        return read("out.raw");
    }
};

// 64 x 48 pixels: red top left, blue top right, green bottom left, white bottom right.
const char* const quadrants = "-size 64x48 xc:red -fill blue -draw 'rectangle 32,0 63,23' "
                              "-fill lime -draw 'rectangle 0,24 31,47' "
                              "-fill white -draw 'rectangle 32,24 63,47'";

// The colours at the middles of the screen's quarters: top left, top right, bottom left,
// bottom right.
std::vector<int> quarter_distances(const std::vector<Colour>& want,
                                   const std::function<Colour(int, int)>& at) {
    const int xs[] = {80, 240, 80, 240}, ys[] = {50, 50, 150, 150};
    std::vector<int> d;
    for (int i = 0; i < 4; i++)
        d.push_back(distance(at(xs[i], ys[i]), want[i]));
    return d;
}

TEST_F(ToolPhoto, EveryFormatGivesThePicture) {
    convert(std::string(quadrants) + " quadrants.png");
    for (const char* format : {"png", "jpg", "gif", "bmp", "tif", "webp", "ppm"}) {
        const std::string name = std::string("quadrants.") + format;
        if (name != "quadrants.png")
            convert("quadrants.png -quality 95 " + name);
        const auto picture = imported(name);
        ASSERT_EQ(picture.size(), 64768u) << name;
        const auto d = quarter_distances({red, blue, green, white},
                                         [&](int x, int y) { return shown(picture, x, y); });
        for (int q = 0; q < 4; q++)
            EXPECT_LE(d[q], 24) << name << " quarter " << q;
    }
}

// A JPEG with an EXIF block that holds only the orientation tag, as a camera turned on its
// side writes it (APP1 right after the start of image).
std::vector<uint8_t> with_orientation(const std::vector<uint8_t>& jpeg, int orientation) {
    const uint8_t exif[] = {
        0xFF, 0xE1,
        0,    34, // APP1, its length
        'E',  'x',
        'i',  'f',
        0,    0, // the EXIF name
        'M',  'M',
        0,    42,
        0,    0,
        0,    8, // big-endian TIFF header, IFD at 8
        0,    1, // one entry:
        0x01, 0x12,
        0,    3,
        0,    0,
        0,    1, // Orientation, SHORT, one value
        0,    uint8_t(orientation),
        0,    0, // the value
        0,    0,
        0,    0, // no next IFD
    };
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), std::begin(exif), std::end(exif));
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

TEST_F(ToolPhoto, ExifOrientationTurnsThePhotoUpright) {
    convert(std::string(quadrants) + " -quality 95 upright.jpg");
    const auto jpeg = read("upright.jpg");
    ASSERT_GT(jpeg.size(), 100u);
    struct Case {
        int orientation;
        std::vector<Colour> quarters; // as shown: top left, top right, bottom left, bottom right
    };
    const Case cases[] = {
        {1, {red, blue, green, white}},
        {3, {white, green, blue, red}}, // turned half round
        {6, {green, red, white, blue}}, // to be turned a quarter clockwise
        {8, {blue, white, red, green}}, // to be turned a quarter anticlockwise
    };
    for (const Case& c : cases) {
        const std::string name = "turned-" + std::to_string(c.orientation) + ".jpg";
        write(name, with_orientation(jpeg, c.orientation));
        const auto picture = imported(name);
        ASSERT_EQ(picture.size(), 64768u) << name;
        const auto d =
            quarter_distances(c.quarters, [&](int x, int y) { return shown(picture, x, y); });
        for (int q = 0; q < 4; q++)
            EXPECT_LE(d[q], 24) << name << " quarter " << q;
    }
}

TEST_F(ToolPhoto, CmykJpegKeepsItsColours) {
    // As a print workflow leaves a photo: CMYK, no profile. Read as RGB, its blue turned
    // orange; through a CMYK profile it stays a (print's duller) blue.
    convert(std::string(quadrants) + " -colorspace CMYK -quality 95 cmyk.jpg");
    const auto picture = imported("cmyk.jpg");
    ASSERT_EQ(picture.size(), 64768u);
    const Colour top_left = shown(picture, 80, 50), top_right = shown(picture, 240, 50),
                 bottom_left = shown(picture, 80, 150);
    EXPECT_GT(top_left.r, 180) << "red";
    EXPECT_LT(std::max(top_left.g, top_left.b), 90) << "red";
    EXPECT_GT(top_right.b, std::max(top_right.r, top_right.g) + 60) << "blue";
    EXPECT_GT(bottom_left.g, std::max(bottom_left.r, bottom_left.b) + 60) << "green";
}

// An RGB profile whose primaries are sRGB's taken round by one: its red is sRGB's green,
// its green sRGB's blue, its blue sRGB's red. A pixel of pure red in it is green on screen.
std::vector<uint8_t> rotated_primaries_profile() {
    cmsCIExyY white_point;
    cmsWhitePointFromTemp(&white_point, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}, {0.64, 0.33, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white_point, &primaries, curves);
    cmsFreeToneCurve(curve);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// width x height of one colour, as a PNG with the profile embedded (an iCCP chunk).
void write_tagged_png(const std::string& file, Colour colour, const std::vector<uint8_t>& icc) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, 64, 48, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_iCCP(png, info, "rotated", PNG_COMPRESSION_TYPE_BASE, icc.data(),
                 png_uint_32(icc.size()));
    png_write_info(png, info);
    std::vector<uint8_t> row;
    for (int x = 0; x < 64; x++)
        row.insert(row.end(), {uint8_t(colour.r), uint8_t(colour.g), uint8_t(colour.b)});
    for (int y = 0; y < 48; y++)
        png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

TEST_F(ToolPhoto, IccProfileIsApplied) {
    const auto icc = rotated_primaries_profile();
    ASSERT_GT(icc.size(), 128u);
    struct Case {
        Colour stored;
        const char* shown_as;
        int channel; // the one that must stand out: 0 red, 1 green, 2 blue
    };
    for (const Case& c : {Case{red, "green", 1}, Case{green, "blue", 2}, Case{blue, "red", 0}}) {
        write_tagged_png(path("tagged.png"), c.stored, icc);
        const auto picture = imported("tagged.png");
        ASSERT_EQ(picture.size(), 64768u);
        const Colour got = shown(picture, 160, 100);
        const int value[3] = {got.r, got.g, got.b};
        for (int k = 0; k < 3; k++) {
            if (k != c.channel) {
                EXPECT_GT(value[c.channel], value[k] + 100)
                    << "stored " << c.stored.r << "," << c.stored.g << "," << c.stored.b
                    << " should show " << c.shown_as << ", shows " << got.r << "," << got.g << ","
                    << got.b;
            }
        }
    }
}

TEST_F(ToolPhoto, TruncatedJpegIsRefused) {
    convert("-size 320x240 gradient:navy-orange -quality 90 whole.jpg");
    const auto whole = read("whole.jpg");
    ASSERT_GT(whole.size(), 1000u);
    for (double kept : {0.25, 0.5, 0.9}) {
        const size_t size = size_t(whole.size() * kept);
        write("cut.jpg", {whole.begin(), whole.begin() + long(size)});
        EXPECT_EQ(tool("import cut.jpg -o cut.raw"), 1) << size << " of " << whole.size();
        EXPECT_EQ(err.rfind("ripple-tool: cut.jpg: not an image (", 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        EXPECT_FALSE(exists("cut.raw"));
    }
    ASSERT_EQ(tool("import whole.jpg -o whole.raw"), 0) << err;
}

} // namespace
