// The desktop target's pure pieces: colours, scaling, layout, mouse units, key bytes, retrace
// clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <SDL_keyboard.h>

#include "machine/desktop/layout.h"
#include "machine/desktop/retrace_clock.h"
#include "machine/desktop/rgb.h"
#include "machine/desktop/scaler.h"
#include "machine/desktop/scancodes.h"

namespace {

TEST(DesktopColours, DacEntriesAreOpaqueArgbOfTheirLevels) {
    // Red, green and blue each in its own byte, each at its DAC level (0x3F, 0x20, 0xC1).
    EXPECT_EQ(dac_entry_to_argb(0x3F, 0x20, 0xC1), 0xFFFF8204u);
    EXPECT_EQ(dac_entry_to_argb(0, 0, 0), 0xFF000000u);
}

TEST(DesktopColours, IndicesBecomeTheirPaletteEntries) {
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; i++)
        palette[i] = 0xFF000000u | (i * 0x010305u & 0xFFFFFFu);
    std::vector<uint8_t> indices(1001);
    for (size_t i = 0; i < indices.size(); i++)
        indices[i] = static_cast<uint8_t>(i * 37 + 11);
    std::vector<uint32_t> out(indices.size() + 1, 0x12345678u);
    indices_to_rgb(indices.data(), palette.data(), out.data(), indices.size());
    for (size_t i = 0; i < indices.size(); i++)
        ASSERT_EQ(out[i], palette[indices[i]]) << i;
    EXPECT_EQ(out.back(), 0x12345678u); // nothing written past count
}

// A screen whose neighbouring pixels all differ.
std::vector<uint32_t> distinct_screen() {
    std::vector<uint32_t> screen(64000);
    for (uint32_t i = 0; i < 64000; i++)
        screen[i] = 0xFF000000u | (i * 2654435761u & 0xFFFFFFu);
    return screen;
}

TEST(DesktopScaler, PixelCentresShowTheirScreenPixelAndNothingLeaksIntoTheBars) {
    const std::vector<uint32_t> screen = distinct_screen();
    struct Case {
        int width, height; // the output
    };
    const Case cases[] = {{1000, 600}, {1920, 1080}, {800, 800},
                          {320, 240},  {1280, 1024}, {333, 211}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const ScreenArea area = screen_area(c.width, c.height);
        ScalePlan plan = plan_scaling(area, upscale_factor(area, 0, 0));
        const uint32_t bar = 0x12345678u;
        std::vector<uint32_t> surface(static_cast<size_t>(c.width) * c.height, bar);
        scale_screen(screen.data(), plan, surface.data(), static_cast<size_t>(c.width));
        for (int y = 0; y < c.height; y++)
            for (int x = 0; x < c.width; x++) {
                const bool inside = x >= area.x && x < area.x + area.width && y >= area.y &&
                                    y < area.y + area.height;
                if (!inside) {
                    ASSERT_EQ(surface[static_cast<size_t>(y) * c.width + x], bar) << x << "," << y;
                }
            }
        // Centres stay exact where a screen pixel spans at least two output pixels each way.
        if (area.width < 640 || area.height < 400)
            continue;
        for (int row = 0; row < 200; row++)
            for (int column = 0; column < 320; column++) {
                const int x = area.x + (2 * column + 1) * area.width / 640;
                const int y = area.y + (2 * row + 1) * area.height / 400;
                ASSERT_EQ(surface[static_cast<size_t>(y) * c.width + x], screen[row * 320 + column])
                    << column << "," << row;
            }
    }
}

TEST(DesktopScaler, SeamsBlendTheTwoNeighboursAndNothingElse) {
    // 800 across from 960 texels (320 x 3): output pixel x samples texel (x + 0.5) * 1.2 - 0.5,
    // a blend only when that falls between the last texel of one screen pixel and the first
    // of the next. Black left of the seam, white from it on.
    struct Case {
        int seam;       // first white screen column
        int blended_at; // the one grey output pixel; -1: a hard edge
        int first_white;
    };
    const Case cases[] = {{160, -1, 400}, {161, 402, 403}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seam);
        std::vector<uint32_t> screen(64000);
        for (int i = 0; i < 64000; i++)
            screen[i] = (i % 320) < c.seam ? 0xFF000000u : 0xFFFFFFFFu;
        const ScreenArea area{0, 0, 800, 600};
        ScalePlan plan = plan_scaling(area, 3);
        std::vector<uint32_t> surface(800 * 600);
        scale_screen(screen.data(), plan, surface.data(), 800);
        for (int x = 0; x < 800; x++) {
            const uint32_t p = surface[300 * 800 + x];
            const uint32_t grey = p & 0xFFu;
            ASSERT_EQ(p, 0xFF000000u | grey * 0x010101u) << x; // a grey between the two
            if (x == c.blended_at) {
                EXPECT_GT(grey, 0u);
                EXPECT_LT(grey, 255u);
            } else {
                EXPECT_EQ(grey, x < c.first_white ? 0u : 255u) << x;
            }
        }
    }
}

TEST(DesktopScaler, FastScalerGivesThePlainOnesBytes) {
    // Whole factors (1280 x 960, 2880 x 2160), blended columns and rows, odd sizes, the
    // smallest factors; each in a surface wider than its area, whose bars must stay as they
    // are. Four across (an area 1280 wide) also with rows on 16 bytes, as a window's are, and
    // with the area one pixel off them.
    std::vector<uint32_t> screen = distinct_screen();
    for (size_t i = 0; i < screen.size(); i++)
        screen[i] ^= static_cast<uint32_t>(i * 97) << 24; // any alpha, too
    struct Case {
        int width, height; // the output
        int padding;       // pixels past each row of the surface
    };
    const Case cases[] = {{1280, 960, 7}, {2880, 2160, 7}, {1280, 1024, 7}, {1920, 1080, 7},
                          {1000, 600, 7}, {333, 211, 7},   {320, 240, 7},   {641, 401, 7},
                          {1, 1, 7},      {3839, 2161, 7}, {1280, 960, 0},  {1280, 1024, 0},
                          {1282, 960, 0}, {1282, 960, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "+" +
                     std::to_string(c.padding));
        const ScreenArea area = screen_area(c.width, c.height);
        const size_t pitch = static_cast<size_t>(c.width + c.padding);
        std::vector<uint32_t> plain(pitch * static_cast<size_t>(c.height), 0x12345678u);
        std::vector<uint32_t> fast = plain;
        ScalePlan plan = plan_scaling(area, upscale_factor(area, 0, 0));
        scale_screen_plain(screen.data(), plan, plain.data(), pitch);
        scale_screen(screen.data(), plan, fast.data(), pitch);
        for (size_t i = 0; i < plain.size(); i++)
            ASSERT_EQ(fast[i], plain[i]) << "at " << i % pitch << "," << i / pitch;
    }
}

TEST(DesktopLayout, FourToThreeAreaCentredWithBars) {
    struct Case {
        int width, height;
        ScreenArea area;
    };
    const Case cases[] = {
        {1000, 600, {100, 0, 800, 600}}, // wide: bars left and right
        {1920, 1080, {240, 0, 1440, 1080}},
        {800, 800, {0, 100, 800, 600}}, // tall: bars above and below
        {640, 480, {0, 0, 640, 480}},   // exactly 4:3
        {320, 200, {26, 0, 267, 200}},  // the screen's own size is too wide for 4:3
        {1, 1, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const ScreenArea a = screen_area(c.width, c.height);
        EXPECT_EQ(a.x, c.area.x);
        EXPECT_EQ(a.y, c.area.y);
        EXPECT_EQ(a.width, c.area.width);
        EXPECT_EQ(a.height, c.area.height);
    }
}

TEST(DesktopLayout, UpscaleFactorIsSmallestCoveringMultiple) {
    EXPECT_EQ(upscale_factor({100, 0, 800, 600}, 0, 0), 3); // 960 x 600 covers 800 x 600
    EXPECT_EQ(upscale_factor({0, 0, 640, 480}, 0, 0), 3);   // height needs 3 (600 >= 480)
    EXPECT_EQ(upscale_factor({0, 0, 320, 240}, 0, 0), 2);
    EXPECT_EQ(upscale_factor({0, 0, 1440, 1080}, 0, 0), 6);       // 1920 x 1200
    EXPECT_EQ(upscale_factor({0, 0, 1440, 1080}, 1024, 1024), 3); // held to the texture limit
    EXPECT_EQ(upscale_factor({0, 0, 1, 1}, 0, 0), 1);
}

TEST(DesktopLayout, MouseUnitsFollowTheAreaAndClampAtItsEdges) {
    const ScreenArea wide{100, 0, 800, 600};
    struct Case {
        double px, py;
        uint16_t x, y;
    };
    const Case cases[] = {
        {350.5, 300.5, 200, 100}, {100.0, 0.0, 0, 0},         {899.99, 599.99, 639, 199},
        {500.0, 300.0, 320, 100}, {20.5, 300.5, 0, 100},      {950.0, 300.5, 639, 100},
        {-5.0, -5.0, 0, 0},       {2000.0, 2000.0, 639, 199},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.px) + "," + std::to_string(c.py));
        const MouseUnits u = mouse_units(c.px, c.py, wide);
        EXPECT_EQ(u.x, c.x);
        EXPECT_EQ(u.y, c.y);
    }
    const ScreenArea tall{0, 100, 800, 600};
    EXPECT_EQ(mouse_units(400.5, 50.5, tall).y, 0);    // in the bar above
    EXPECT_EQ(mouse_units(400.5, 750.5, tall).y, 199); // in the bar below
}

TEST(DesktopKeys, PcKeyboardBytes) {
    struct Case {
        SDL_Scancode key;
        uint8_t down, up;
    };
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01, 0x81},      {SDL_SCANCODE_1, 0x02, 0x82},
        {SDL_SCANCODE_A, 0x1E, 0x9E},           {SDL_SCANCODE_SPACE, 0x39, 0xB9},
        {SDL_SCANCODE_F12, 0x58, 0xD8},         {SDL_SCANCODE_RETURN, 0x1C, 0x9C},
        {SDL_SCANCODE_KP_ENTER, 0x1C, 0x9C}, // E0 1C: the byte after the prefix stays
        {SDL_SCANCODE_RIGHT, 0x4D, 0xCD},       {SDL_SCANCODE_RCTRL, 0x1D, 0x9D},
        {SDL_SCANCODE_PRINTSCREEN, 0x37, 0xAA}, {SDL_SCANCODE_PAUSE, 0xC5, 0x00},
        {SDL_SCANCODE_F13, 0x00, 0x00}, // no such key on a PC keyboard
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.key));
        const KeyPortBytes b = key_port_bytes(c.key);
        EXPECT_EQ(b.down, c.down);
        EXPECT_EQ(b.up, c.up);
    }
}

TEST(DesktopKeys, OnlyEscMakesOne) {
    for (int key = 0; key < SDL_NUM_SCANCODES; key++)
        if (key != SDL_SCANCODE_ESCAPE) {
            ASSERT_NE(key_port_bytes(static_cast<SDL_Scancode>(key)).down, 0x01) << key;
        }
}

TEST(DesktopRetraceClock, TicksAtTheModeRefreshRate) {
    EXPECT_EQ(retrace_tick_time(0), 0);
    EXPECT_EQ(retrace_tick_time(1), 14'268'123); // 1796/125875 s, rounded down
    EXPECT_EQ(retrace_tick_time(125875), 1796'000'000'000);
    EXPECT_EQ(retrace_tick_time(70086), 999'995'678'252); // 70,086 ticks: just under a second
    // A day of ticks still lands where the rate says.
    const int64_t day_ticks = 125875 * 48;
    EXPECT_EQ(retrace_tick_time(day_ticks), 48 * 1796'000'000'000);
}

TEST(DesktopRetraceClock, NextTickIsStrictlyLater) {
    const int64_t ticks[] = {0, 1, 2, 69, 70, 125874, 125875, 9'000'000};
    for (int64_t n : ticks) {
        SCOPED_TRACE(n);
        const int64_t at = retrace_tick_time(n);
        EXPECT_EQ(next_retrace_tick(at), n + 1); // called at a tick's start: the next one
        if (n > 0) {
            EXPECT_EQ(next_retrace_tick(at - 1), n);
        }
        EXPECT_EQ(next_retrace_tick(at + 1), n + 1);
    }
    EXPECT_EQ(next_retrace_tick(-100), 0);
}

} // namespace
