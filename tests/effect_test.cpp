// The ring field and the renderer against worked examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "effect/effect.h"

namespace {

class Effect : public ::testing::Test {
  protected:
    void SetUp() override {
        build_wave_table();
        build_row_offsets();
    }
    std::vector<uint8_t> field = std::vector<uint8_t>(65536);
    std::vector<uint8_t> picture = std::vector<uint8_t>(65536);
    std::vector<uint8_t> frame = std::vector<uint8_t>(65536);
    uint8_t height(int x, int y) const { return field[y * 320 + x]; }
};

TEST_F(Effect, FieldAtTheOrigin) {
    fill_height_field(field.data(), wave_table, 0, 0, 0);
    EXPECT_EQ(height(0, 0), 63); // dist_acc 1, index 0
    EXPECT_EQ(height(1, 0), 63); // dist_acc 3
    EXPECT_EQ(height(0, 1), 63); // dist_acc 2
}

TEST_F(Effect, FieldAroundTheScreenCentre) {
    // The first frame's phase: 0 - 50, in 16 bits.
    fill_height_field(field.data(), wave_table, 320, 100, 65486);
    EXPECT_EQ(height(0, 0), 40);     // dist_acc 9841, index 53
    EXPECT_EQ(height(158, 100), 22); // dist_acc 52816, index 179
    EXPECT_EQ(height(159, 100), 22);
    EXPECT_EQ(height(160, 100), 22); // dist_acc 52817
    EXPECT_EQ(height(319, 199), 35); // dist_acc 9961, index 60
}

TEST_F(Effect, FieldSymmetriesAndOffScreenCentres) {
    std::vector<uint8_t> other(65536);
    // The two low bits of mouse_x do not matter.
    fill_height_field(field.data(), wave_table, 400, 80, 1234);
    fill_height_field(other.data(), wave_table, 403, 80, 1234);
    EXPECT_EQ(field, other);
    // Rows equally far above and below the centre row match.
    for (int d = 1; d < 60; d++)
        for (int x = 0; x < 320; x++)
            ASSERT_EQ(height(x, 80 - d), height(x, 80 + d)) << x << "," << d;
    // Off-screen and extreme centres still give heights 0..63 everywhere.
    const uint16_t centres[][2] = {
        {0, 300}, {65535, 65535}, {65535, 0}, {0, 65535}, {32768, 32768}};
    for (auto c : centres) {
        fill_height_field(field.data(), wave_table, c[0], c[1], 7);
        for (int p = 0; p < 64000; p++)
            ASSERT_LE(field[p], 63);
    }
}

TEST_F(Effect, FlatFieldShowsThePictureAndLeavesTheBorder) {
    std::fill(field.begin(), field.end(), 17);
    for (int i = 0; i < 64000; i++)
        picture[i] = static_cast<uint8_t>(i * 7 + i / 320);
    std::fill(frame.begin(), frame.end(), 0xEE);
    render_frame(frame.data(), field.data(), picture.data(), row_offsets);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            const int p = y * 320 + x;
            const bool border = y == 0 || y == 199 || x == 0 || x == 319;
            ASSERT_EQ(frame[p], border ? 0xEE : picture[p]) << x << "," << y;
        }
}

// One pixel (x, y) rendered with given heights above, below, right and left of it.
struct SlopeCase {
    const char* what;
    int x, y, above, below, right, left;
    int expected_offset; // picture offset fetched, or -1 for the zero tail
};

TEST_F(Effect, DisplacedFetches) {
    const SlopeCase cases[] = {
        {"worked example: row 56, column 98", 100, 50, 10, 4, 7, 9, 18018},
        {"displaced row 205 wraps to offset 64", 40, 198, 7, 0, 0, 0, 64 + 40},
        {"displaced row 261 wraps into row 56", 40, 198, 63, 0, 0, 0, 56 * 320 + 64 + 40},
        {"x + dx = -2 reads the end of the row above", 1, 10, 0, 0, 0, 3, 10 * 320 - 2},
        {"a row above the screen reads row 0", 5, 1, 0, 5, 2, 0, 0 * 320 + 5 + 2},
        {"offsets from 64,000 on read 0", 5, 198, 3, 0, 0, 0, -1},
        {"offset 63,999 is still the picture", 319 - 1, 198, 1, 0, 1, 0, 63999},
    };
    for (int i = 0; i < 65536; i++)
        picture[i] = static_cast<uint8_t>(1 + i % 251); // never 0, tail included
    for (const SlopeCase& c : cases) {
        std::fill(field.begin(), field.end(), 0);
        std::fill(frame.begin(), frame.end(), 0xEE);
        const int p = c.y * 320 + c.x;
        field[p - 320] = static_cast<uint8_t>(c.above);
        field[p + 320] = static_cast<uint8_t>(c.below);
        field[p + 1] = static_cast<uint8_t>(c.right);
        field[p - 1] = static_cast<uint8_t>(c.left);
        render_frame(frame.data(), field.data(), picture.data(), row_offsets);
        const int expected = c.expected_offset < 0 ? 0 : picture[c.expected_offset];
        EXPECT_EQ(frame[p], expected) << c.what;
    }
}

} // namespace
