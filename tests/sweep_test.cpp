// The ring field and the renderer over the whole 16-bit range of the mouse and every phase,
// the plain loops and, where built, the accelerated ones. The buffers are exactly 64,000
// bytes, so under the sanitizer build any access outside a frame is reported. Every result
// must stay in its defined range: heights 0..63, and every frame byte a picture byte, or 0
// where the fetch has left the picture; the accelerated loops must give the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "effect/effect.h"
#ifdef RIPPLE_HAVE_ACCEL
#include "accel/accel.h"
#endif

namespace {

struct FillVersion {
    const char* name;
    void (*fill)(uint8_t*, uint16_t, uint16_t, uint16_t);
};
struct RenderVersion {
    const char* name;
    void (*render)(uint8_t*, const uint8_t*, const uint8_t*);
};

// The versions besides the plain loops that this build and this CPU run.
std::vector<FillVersion> accelerated_fills() {
    std::vector<FillVersion> out;
#ifdef RIPPLE_HAVE_ACCEL
    out.push_back({"sse2", fill_height_field_sse2});
    if (cpu_has_avx2())
        out.push_back({"avx2", fill_height_field_avx2});
#endif
    return out;
}
std::vector<RenderVersion> accelerated_renders() {
    std::vector<RenderVersion> out;
#ifdef RIPPLE_HAVE_ACCEL
    out.push_back({"sse2", render_frame_sse2});
    if (cpu_has_avx2())
        out.push_back({"avx2", render_frame_avx2});
#endif
    return out;
}

struct Position {
    uint16_t x;
    uint16_t y;
    uint16_t phase;
};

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

class Sweep : public ::testing::Test {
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
    std::unique_ptr<uint8_t[]> other = exact_frame(); // an accelerated version's result
    const std::vector<FillVersion> fills = accelerated_fills();
    const std::vector<RenderVersion> renders = accelerated_renders();

    static Slopes slope_limit(const Position& at) {
        return at.x < 640 && at.y < 200 ? on_screen_slopes : any_slopes;
    }

    void check_field(const Position& at) {
        fill_height_field(field.get(), at.x, at.y, at.phase);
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
        render_frame(frame.get(), field.get(), picture.get());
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

    void compare_fills(const Position& at) {
        for (const FillVersion& version : fills) {
            std::fill(other.get(), other.get() + frame_bytes, unwritten);
            version.fill(other.get(), at.x, at.y, at.phase);
            if (std::memcmp(other.get(), field.get(), frame_bytes) != 0)
                FAIL() << version.name << " ring field differs" << where(at);
        }
    }

    void compare_renders(const Position& at) {
        for (const RenderVersion& version : renders) {
            std::fill(other.get(), other.get() + frame_bytes, unwritten);
            version.render(other.get(), field.get(), picture.get());
            if (std::memcmp(other.get(), frame.get(), frame_bytes) != 0)
                FAIL() << version.name << " frame differs" << where(at);
        }
    }

    void sweep(const std::vector<Position>& positions) {
        for (const Position& at : positions) {
            check_field(at);
            compare_fills(at);
            check_frame(at);
            compare_renders(at);
            if (HasFatalFailure())
                return;
        }
    }

    static std::string where(const Position& at) {
        return " (mouse " + std::to_string(at.x) + "," + std::to_string(at.y) + " phase " +
               std::to_string(at.phase) + ")";
    }
};

// A square of side positions whose lowest corner is (x0, y0), each coordinate wrapping at
// 16 bits, with phases that differ from one position to the next.
std::vector<Position> square(int x0, int y0, int side) {
    std::vector<Position> out;
    for (int j = 0; j < side; j++)
        for (int i = 0; i < side; i++)
            out.push_back({static_cast<uint16_t>(x0 + i), static_cast<uint16_t>(y0 + j),
                           static_cast<uint16_t>(out.size() * 49)});
    return out;
}

TEST_F(Sweep, CornersOfTheMouseRange) {
    std::vector<Position> all;
    for (int x0 : {0, 65536 - 24})
        for (int y0 : {0, 65536 - 24})
            for (const Position& at : square(x0, y0, 24))
                all.push_back(at);
    sweep(all);
}

TEST_F(Sweep, AroundTheMiddleOfTheRange) {
    // 32768 is where a signed reading of either coordinate would change sign.
    std::vector<Position> all = square(32768 - 16, 32768 - 16, 32);
    for (const Position& at : square(32768 - 4, 0, 8)) // x mid-range, y at the screen top
        all.push_back(at);
    for (const Position& at : square(0, 32768 - 4, 8))
        all.push_back(at);
    sweep(all);
}

TEST_F(Sweep, AcrossTheScreenAndJustBeyond) {
    std::vector<Position> all;
    for (int y = -20; y < 220; y += 6)
        for (int x = -40; x < 680; x += 12)
            all.push_back({static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                           static_cast<uint16_t>(all.size() * 7)});
    sweep(all);
}

TEST_F(Sweep, RandomPositionsAndPhases) {
    std::mt19937 random(20261222); // fixed seed: the same positions on every run
    std::vector<Position> all;
    for (int i = 0; i < 4000; i++) {
        const uint32_t r = random();
        all.push_back({static_cast<uint16_t>(r), static_cast<uint16_t>(r >> 16),
                       static_cast<uint16_t>(random())});
    }
    sweep(all);
}

TEST_F(Sweep, EveryPhaseAtSomePositions) {
    const Position places[] = {{0, 0, 0},     {65535, 65535, 0}, {32768, 32768, 0},
                               {320, 100, 0}, {65535, 0, 0},     {0, 65535, 0},
                               {639, 199, 0}, {32767, 300, 0}};
    std::vector<Position> all;
    for (const Position& place : places)
        for (int phase = 0; phase < 256; phase++)
            all.push_back({place.x, place.y, static_cast<uint16_t>(phase)});
    sweep(all);
}

} // namespace
