// Whole frames of the running program against an independent model of the effect, written
// from the formulas with wide signed arithmetic and a closed-form distance sum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "machine/scripted/scripted.h"

namespace {

int64_t floor_mod(int64_t a, int64_t m) {
    return ((a % m) + m) % m;
}

struct Model {
    int wave[256];
    Model() {
        for (int i = 0; i < 256; i++)
            wave[i] = static_cast<int>(std::trunc(std::cos(i * 6.283184 / 256) * 127 + 128));
    }
    // Height at (x, y): dist_acc = (y - my)^2 + sum_{k=1}^{x+1} (k - 2m), modulo 2^16.
    int height(int64_t x, int64_t y, int64_t mx, int64_t my, int64_t phase) const {
        const int64_t m = mx / 4;
        const int64_t n = x + 1;
        const int64_t acc = floor_mod((y - my) * (y - my) + n * (n + 1) / 2 - 2 * m * n, 65536);
        return wave[floor_mod(acc / 16 + phase, 256)] / 4;
    }
    std::vector<uint8_t> frame(const std::vector<uint8_t>& picture, int64_t mx, int64_t my,
                               int64_t phase) const {
        std::vector<int> h(64000);
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++)
                h[y * 320 + x] = height(x, y, mx, my, phase);
        std::vector<uint8_t> out(64000, 0); // border stays as the mode set left it
        for (int y = 1; y < 199; y++)
            for (int x = 1; x < 319; x++) {
                const int dy = h[(y - 1) * 320 + x] - h[(y + 1) * 320 + x];
                const int dx = h[y * 320 + x + 1] - h[y * 320 + x - 1];
                const int64_t row = y + dy < 0 ? 0 : y + dy;
                const int64_t source = floor_mod(floor_mod(row * 320, 65536) + x + dx, 65536);
                out[y * 320 + x] = source < 64000 ? picture[source] : 0;
            }
        return out;
    }
};

std::vector<uint8_t> noise_picture() {
    std::vector<uint8_t> file(64768);
    uint32_t s = 12345;
    for (auto& b : file) {
        s = s * 1103515245 + 12345;
        b = static_cast<uint8_t>(s >> 16);
    }
    return file;
}

void expect_frames_match_model(const std::vector<scripted::MousePosition>& path, uint64_t passes) {
    static const Model model;
    const std::vector<uint8_t> picture = noise_picture();
    scripted::Script script;
    script.passes = passes;
    script.mouse = path;
    script.picture = picture;
    const scripted::Run run = scripted::run(script);
    ASSERT_EQ(run.frames.size(), passes);
    for (uint64_t k = 0; k < passes; k++) {
        const auto at = path[k < path.size() ? k : path.size() - 1];
        const int64_t phase = floor_mod(-50 - 49 * static_cast<int64_t>(k), 65536);
        const std::vector<uint8_t> expected = model.frame(picture, at.x, at.y, phase);
        ASSERT_EQ(run.frames[k], expected) << "frame " << k << " mouse " << at.x << "," << at.y;
    }
}

TEST(Golden, StillMouseOnAndOffTheScreen) {
    struct still_case {
        scripted::MousePosition at;
        uint64_t passes;
    };
    const still_case cases[] = {
        // On the screen: its centre, corners and a place between.
        {{320, 100}, 3},
        {{0, 0}, 3},
        {{639, 199}, 3},
        {{639, 0}, 3},
        {{0, 199}, 3},
        {{123, 45}, 3},
        // Off it, and at the ends and the middle of the 16-bit range.
        {{100, 300}, 2},
        {{65535, 65535}, 2},
        {{65535, 0}, 2},
        {{0, 65535}, 2},
        {{32768, 32767}, 2},
        {{2000, 100}, 2},
    };
    for (const still_case& c : cases)
        expect_frames_match_model({c.at}, c.passes);
}

TEST(Golden, MovingMouseOverEveryPhase) {
    // 49 is odd, so 256 frames visit every low byte of the phase.
    std::vector<scripted::MousePosition> path;
    for (int k = 0; k < 256; k++)
        path.push_back({static_cast<uint16_t>(k * 5 % 700), static_cast<uint16_t>(k * 3 % 230)});
    expect_frames_match_model(path, 256);
}

} // namespace
