// ripple-soak: the demo for a great many frames on the scripted machine, frames not kept,
// with the resident set size read near the start and at the end. Prints the figures; exits 1
// when the run did not end normally or the resident set grew.
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "machine/scripted/scripted.h"
#ifdef RIPPLE_HAVE_ACCEL
#include "accel/accel.h"
#endif

namespace {

// The first frames still page in code and library data (file-backed pages), so the
// baseline is read after them.
constexpr uint64_t warm_up_frames = 100;
#ifdef RIPPLE_HAVE_ACCEL
const char* frame_loops() {
    return cpu_level_name(chosen_cpu_level());
}
#else
const char* frame_loops() {
    return "plain";
}
#endif

// Growth allowed for allocator noise; a leak of even one byte a frame is far above it.
constexpr long allowed_growth_kib = 64;

struct Memory {
    long resident_kib = -1;
    long anonymous_kib = -1; // resident and not backed by a file: heap and stacks
};

Memory memory_now() {
    Memory m;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return m;
    long size = 0, resident = 0, file_backed = 0;
    if (std::fscanf(statm, "%ld %ld %ld", &size, &resident, &file_backed) == 3) {
        const long page_kib = sysconf(_SC_PAGESIZE) / 1024;
        m.resident_kib = resident * page_kib;
        m.anonymous_kib = (resident - file_backed) * page_kib;
    }
    std::fclose(statm);
    return m;
}

void report(const char* when, uint64_t frame, Memory m) {
    std::printf("  %s frame %" PRIu64 ": resident %ld KiB, of it anonymous %ld KiB\n", when, frame,
                m.resident_kib, m.anonymous_kib);
    std::fflush(stdout);
}

std::vector<uint8_t> picture_file() {
    std::vector<uint8_t> file(64768);
    for (size_t i = 0; i < 64000; i++)
        file[i] = static_cast<uint8_t>((i % 320) ^ (i / 320));
    for (size_t i = 64000; i < file.size(); i++)
        file[i] = static_cast<uint8_t>(i % 64);
    return file;
}

// The mouse circles the screen once every 700 frames, so every pass has new rings.
std::vector<scripted::MousePosition> circling_path(uint64_t frames) {
    std::vector<scripted::MousePosition> path(frames);
    for (uint64_t k = 0; k < frames; k++) {
        const double angle = 2 * M_PI * static_cast<double>(k % 700) / 700;
        path[k] = {static_cast<uint16_t>(320 + 300 * std::cos(angle)),
                   static_cast<uint16_t>(100 + 90 * std::sin(angle))};
    }
    return path;
}

} // namespace

int main(int argc, char** argv) {
    uint64_t frames = 1000000;
    if (argc == 3 && std::strcmp(argv[1], "--frames") == 0) {
        char* end = nullptr;
        frames = std::strtoull(argv[2], &end, 10);
        if (*end != '\0' || frames <= warm_up_frames) {
            std::fprintf(stderr, "ripple-soak: --frames takes a whole number above %" PRIu64 "\n",
                         warm_up_frames);
            return 2;
        }
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: ripple-soak [--frames N]\n");
        return 2;
    }

    scripted::Script script;
    script.passes = frames;
    script.picture = picture_file();
    script.mouse = circling_path(frames);
    script.keep_frames = false;
    script.log_passes = false;

    using clock = std::chrono::steady_clock;
    uint64_t seen = 0;
    Memory start, end;
    clock::time_point start_time, end_time;
    const uint64_t report_every = frames / 10;
    script.on_frame = [&](const uint8_t*) {
        seen++;
        if (seen == 1) {
            report("after", seen, memory_now());
        } else if (seen == warm_up_frames) {
            start_time = clock::now(); // first, as its first call pages in clock code
            start = memory_now();
            report("start at", seen, start);
        } else if (seen == frames) {
            end_time = clock::now();
            end = memory_now();
            report("end at", seen, end);
        } else if (seen % report_every == 0) {
            report("at", seen, memory_now());
        }
    };
    const scripted::Run run = scripted::run(script);

    const uint64_t timed = frames - warm_up_frames;
    const double seconds = std::chrono::duration<double>(end_time - start_time).count();
    std::printf("frames: %" PRIu64 ", exit status %d, per-frame loops: %s\n", run.passes,
                run.exit_status, frame_loops());
    std::printf("resident set: %ld KiB at the start, %ld KiB at the end (anonymous %ld, %ld)\n",
                start.resident_kib, end.resident_kib, start.anonymous_kib, end.anonymous_kib);
    std::printf("time per frame: %.1f us (%" PRIu64 " frames in %.1f s)\n",
                seconds * 1e6 / static_cast<double>(timed), timed, seconds);
    if (run.exit_status != 0 || run.passes != frames || seen != frames) {
        std::printf("ripple-soak: the run did not make every pass and end normally\n");
        return 1;
    }
    if (start.resident_kib < 0 || end.resident_kib < 0) {
        std::printf("ripple-soak: cannot read the resident set size\n");
        return 1;
    }
    const long growth = end.resident_kib - start.resident_kib;
    const long anonymous_growth = end.anonymous_kib - start.anonymous_kib;
    if (growth > allowed_growth_kib || anonymous_growth > allowed_growth_kib) {
        std::printf("ripple-soak: the resident set grew by %ld KiB (anonymous %ld KiB)\n", growth,
                    anonymous_growth);
        return 1;
    }
    std::printf("ripple-soak: the resident set stayed flat\n");
    return 0;
}
