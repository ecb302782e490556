// The plain ring field and renderer over the whole 16-bit range of the mouse and every phase.
// The buffers are exactly 64,000 bytes, so under the sanitizer build any access outside a
// frame is reported. Every result must stay in its defined range: heights 0..63, and every
// frame byte a picture byte, or 0 where the fetch has left the picture. (That the fast loops
// give the same bytes is accel/identity_test.cpp's.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "effect/effect.h"
#include "tests/mouse_sweep.h"

namespace {

using mouse_sweep::Position;

// Picture bytes lie in 64..254: never 0 (the zero tail), never a height (0..63) and never
// the sentinel the frame starts with, so a byte from the wrong place cannot pass for one.
constexpr uint8_t lowest_picture_byte = 64;
constexpr uint8_t unwritten = 255;

// The largest slopes of the ring field. With the mouse on the screen (the driver's range,
// 0..639 by 0..199) they stay within 37 rows and 30 columns; elsewhere only the range of
// the heights bounds them.
struct Slopes {
    int rows;
    int columns;
};
constexpr Slopes on_screen_slopes = {37, 30};
constexpr Slopes any_slopes = {63, 63};

std::unique_ptr<uint8_t[]> exact_frame() {
    return std::make_unique<uint8_t[]>(frame_bytes);
}

class Sweep : public ::testing::TestWithParam<mouse_sweep::Set> {
  protected:
    static void SetUpTestSuite() {
        build_wave_table();
        build_row_offsets();
    }
    void SetUp() override {
        for (int i = 0; i < frame_bytes; i++)
            picture[i] = static_cast<uint8_t>(lowest_picture_byte + (i * 37 + i / 320 * 11) % 191);
    }

    std::unique_ptr<uint8_t[]> field = exact_frame();
    std::unique_ptr<uint8_t[]> picture = exact_frame();
    std::unique_ptr<uint8_t[]> frame = exact_frame();

    static Slopes slope_limit(const Position& at) {
        return at.x < 640 && at.y < 200 ? on_screen_slopes : any_slopes;
    }

    void check_field(const Position& at) {
        fill_height_field(field.get(), wave_table, at.x, at.y, at.phase);
        for (int p = 0; p < frame_bytes; p++)
            if (field[p] > 63)
                FAIL() << "height " << int(field[p]) << " at offset " << p << where(at);
        const Slopes limit = slope_limit(at);
        if (limit.rows == any_slopes.rows && limit.columns == any_slopes.columns)
            return; // nothing beyond the height range to check
        for (int y = 1; y < frame_height - 1; y++)
            for (int x = 1; x < frame_width - 1; x++) {
                const int p = y * frame_width + x;
                const int dy = field[p - frame_width] - field[p + frame_width];
                const int dx = field[p + 1] - field[p - 1];
                if (std::abs(dy) > limit.rows || std::abs(dx) > limit.columns)
                    FAIL() << "slope " << dx << "," << dy << " at " << x << "," << y << where(at);
            }
    }

    // A fetch can leave the picture only past its end (a displaced row from 200 on, or
    // the end of row 199 plus a column slope) or before its start (row 0 reached by
    // clamping, near the left edge); with the slopes bounded, only in these screen areas.
    static bool may_leave_picture(int x, int y, Slopes limit) {
        const bool past_the_end = y + limit.rows >= frame_height - 1;
        const bool before_the_start = y <= limit.rows && x <= limit.columns;
        return past_the_end || before_the_start;
    }

    void check_frame(const Position& at) {
        std::fill(frame.get(), frame.get() + frame_bytes, unwritten);
        render_frame(frame.get(), field.get(), picture.get(), row_offsets);
        const Slopes limit = slope_limit(at);
        for (int y = 0; y < frame_height; y++)
            for (int x = 0; x < frame_width; x++) {
                const uint8_t byte = frame[y * frame_width + x];
                const bool border =
                    y == 0 || y == frame_height - 1 || x == 0 || x == frame_width - 1;
                if (border) {
                    if (byte != unwritten)
                        FAIL() << "border written at " << x << "," << y << where(at);
                } else if (byte == 0) {
                    if (!may_leave_picture(x, y, limit))
                        FAIL() << "zero-tail byte at " << x << "," << y << where(at);
                } else if (byte < lowest_picture_byte || byte == unwritten) {
                    FAIL() << "byte " << int(byte) << " at " << x << "," << y << where(at);
                }
            }
    }

    void sweep(const std::vector<Position>& positions) {
        for (const Position& at : positions) {
            check_field(at);
            check_frame(at);
            if (HasFatalFailure())
                return;
        }
    }

    static std::string where(const Position& at) {
        return " (mouse " + std::to_string(at.x) + "," + std::to_string(at.y) + " phase " +
               std::to_string(at.phase) + ")";
    }
};

TEST_P(Sweep, EveryResultInItsRange) {
    sweep(GetParam().positions());
}

INSTANTIATE_TEST_SUITE_P(Positions, Sweep, ::testing::ValuesIn(mouse_sweep::sets),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
