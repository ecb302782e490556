// ripple-scaler-bench [ROUNDS]: the desktop's processor scaling of one frame, fast and plain,
// beside a memcpy of the frame it writes, at a 1280 x 960 area (a whole factor of 4) and a
// 2880 x 2160 one (9 across, 10.8 down). Prints medians and their ratios to the memcpy, and
// the fast one again "paced": after a sleep of one 70 Hz frame, as the demo scales each
// frame, when the caches and the processor's clock have gone to others.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "machine/desktop/scaler.h"

namespace {

double elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

double median(std::vector<double>& times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    if (rounds < 1) {
        std::fprintf(stderr, "ripple-scaler-bench: ROUNDS must be a positive number\n");
        return 2;
    }
    std::vector<uint32_t> screen(64000);
    for (uint32_t i = 0; i < screen.size(); i++)
        screen[i] = 0xFF000000u | (i * 2654435761u & 0xFFFFFFu);
    std::printf("%-11s %9s %9s %9s %9s %11s %11s %11s\n", "area", "memcpy", "fast", "plain",
                "paced", "fast/memcpy", "plain/memcpy", "paced/fast");
    const ScreenArea areas[] = {{0, 0, 1280, 960}, {0, 0, 2880, 2160}};
    for (const ScreenArea& area : areas) {
        const size_t pixels = static_cast<size_t>(area.width) * area.height;
        std::vector<uint32_t> frame(pixels), copy(pixels), surface(pixels);
        ScalePlan plan = plan_scaling(area, upscale_factor(area, 0, 0));
        scale_screen(screen.data(), plan, frame.data(), static_cast<size_t>(area.width));
        // Taken in turns, so that a load elsewhere on the machine weighs on all three alike.
        std::vector<double> copied, fast, plain, paced;
        for (int i = 0; i < rounds; i++) {
            auto start = std::chrono::steady_clock::now();
            std::memcpy(copy.data(), frame.data(), pixels * sizeof(uint32_t));
            copied.push_back(elapsed_ms(start));
            start = std::chrono::steady_clock::now();
            scale_screen(screen.data(), plan, surface.data(), static_cast<size_t>(area.width));
            fast.push_back(elapsed_ms(start));
            start = std::chrono::steady_clock::now();
            scale_screen_plain(screen.data(), plan, surface.data(),
                               static_cast<size_t>(area.width));
            plain.push_back(elapsed_ms(start));
            std::this_thread::sleep_for(std::chrono::microseconds(1'000'000 / 70));
            start = std::chrono::steady_clock::now();
            scale_screen(screen.data(), plan, surface.data(), static_cast<size_t>(area.width));
            paced.push_back(elapsed_ms(start));
        }
        const double copy_ms = median(copied), fast_ms = median(fast), plain_ms = median(plain),
                     paced_ms = median(paced);
        char name[24];
        std::snprintf(name, sizeof name, "%dx%d", area.width, area.height);
        std::printf("%-11s %7.3fms %7.3fms %7.3fms %7.3fms %10.2fx %11.2fx %10.2fx\n", name,
                    copy_ms, fast_ms, plain_ms, paced_ms, fast_ms / copy_ms, plain_ms / copy_ms,
                    paced_ms / fast_ms);
    }
    return 0;
}
