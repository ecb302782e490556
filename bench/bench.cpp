// ripple-bench [--summary] [benchmark options]
//
// Times the ring field, the renderer and the whole pass (field, then renderer), each on every
// level of loops this processor runs and as the library of fast loops runs it, the practical
// floor of a pass, and a memcpy of the 192,000 bytes a pass touches (the field, the picture
// and the frame), all in one run. Where the desktop target is built, also its conversion of
// the frame to texture pixels and the frame as the desktop makes it (pass, then conversion).
// --summary measures only the passes, the floor and the memcpy, repeated and interleaved, and
// prints the medians: a line for each, then the line
//   speedup=<plain pass / fast pass> memcpy_ratio=<fast pass / memcpy>
// The fast versions are those the library of fast loops chooses, so RIPPLE_CPU=sse2 (or
// plain, or avx2) measures that level's.
#include <benchmark/benchmark.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "accel/accel.h"
#include "bench/bench_scene.h"
#include "bench/fetch_floor.h"
#include "effect/effect.h"
#ifdef RIPPLE_BENCH_RGB
#include "machine/desktop/rgb.h"
#endif

namespace {

using namespace bench_scene;

struct frame_data {
    std::vector<uint8_t> picture = std::vector<uint8_t>(frame_bytes);
    std::vector<uint8_t> field = std::vector<uint8_t>(frame_bytes);
    std::vector<uint8_t> frame = std::vector<uint8_t>(frame_bytes);
    std::vector<uint32_t> palette = std::vector<uint32_t>(256);
    std::vector<uint32_t> pixels = std::vector<uint32_t>(frame_bytes);
    // One field per mouse position, for timing the renderer on its own, and the picture
    // offsets the renderer fetches from on it, for the floor.
    std::vector<std::vector<uint8_t>> fields;
    std::vector<std::vector<uint16_t>> offsets;

    frame_data() {
        make_scene(picture, palette);
        for (int i = 0; i < path_length; i++) {
            fields.emplace_back(frame_bytes);
            fill_pass(fill_height_field, fields.back().data(), i);
            offsets.push_back(picture_offsets(fields.back().data()));
        }
    }

    // The offset of each pixel's picture byte, as the renderer works it out, cut to the last
    // byte (where the renderer writes 0 instead; the floor does not look).
    static std::vector<uint16_t> picture_offsets(const uint8_t* field) {
        std::vector<uint16_t> out((frame_height - 2) * offsets_per_row);
        for (int y = 1; y < frame_height - 1; y++)
            for (int block = 0; block < offset_blocks; block++)
                for (int i = 0; i < 16; i++) {
                    const int x = offset_block_column(block) + i, p = y * frame_width + x;
                    const int dy =
                        static_cast<int8_t>(field[p - frame_width] - field[p + frame_width]);
                    const int dx = static_cast<int8_t>(field[p + 1] - field[p - 1]);
                    const auto source =
                        static_cast<uint16_t>(std::max(y + dy, 0) * frame_width + x + dx);
                    out[(y - 1) * offsets_per_row + 16 * block + i] =
                        std::min<uint16_t>(source, frame_bytes - 1);
                }
        return out;
    }
};

frame_data& data() {
    static frame_data d;
    return d;
}

void time_field(benchmark::State& state, fill_kernel fill) {
    frame_data& d = data();
    int frame = 0;
    for (auto _ : state) {
        fill_pass(fill, d.field.data(), frame);
        benchmark::DoNotOptimize(d.field.data());
        benchmark::ClobberMemory();
        frame++;
    }
}

void time_renderer(benchmark::State& state, render_kernel render) {
    frame_data& d = data();
    int frame = 0;
    for (auto _ : state) {
        render(d.frame.data(), d.fields[frame % path_length].data(), d.picture.data(), row_offsets);
        benchmark::DoNotOptimize(d.frame.data());
        benchmark::ClobberMemory();
        frame++;
    }
}

void time_pass(benchmark::State& state, fill_kernel fill, render_kernel render) {
    frame_data& d = data();
    int frame = 0;
    for (auto _ : state) {
        fill_pass(fill, d.field.data(), frame);
        render(d.frame.data(), d.field.data(), d.picture.data(), row_offsets);
        benchmark::DoNotOptimize(d.frame.data());
        benchmark::ClobberMemory();
        frame++;
    }
}

// The practical floor of a pass: the 64,000 bytes of the field written at memory speed, then
// one picture byte fetched per pixel from offsets worked out beforehand.
void time_floor(benchmark::State& state) {
    frame_data& d = data();
    int frame = 0;
    for (auto _ : state) {
        memset(d.field.data(), frame & 63, frame_bytes);
        benchmark::ClobberMemory();
        fetch_at_offsets_avx2(d.frame.data(), d.picture.data(),
                              d.offsets[frame % path_length].data());
        benchmark::DoNotOptimize(d.frame.data());
        benchmark::ClobberMemory();
        frame++;
    }
}

#ifdef RIPPLE_BENCH_RGB
using rgb_kernel = void (*)(const uint8_t*, const uint32_t*, uint32_t*, size_t);

void time_rgb(benchmark::State& state, rgb_kernel convert) {
    frame_data& d = data();
    for (auto _ : state) {
        convert(d.picture.data(), d.palette.data(), d.pixels.data(), frame_bytes);
        benchmark::DoNotOptimize(d.pixels.data());
        benchmark::ClobberMemory();
    }
}

// What the desktop does per frame before the texture goes to the screen: the pass, then the
// frame to texture pixels.
void time_frame(benchmark::State& state, fill_kernel fill, render_kernel render,
                rgb_kernel convert) {
    frame_data& d = data();
    int frame = 0;
    for (auto _ : state) {
        fill_pass(fill, d.field.data(), frame);
        render(d.frame.data(), d.field.data(), d.picture.data(), row_offsets);
        convert(d.frame.data(), d.palette.data(), d.pixels.data(), frame_bytes);
        benchmark::DoNotOptimize(d.pixels.data());
        benchmark::ClobberMemory();
        frame++;
    }
}
#endif

void time_memcpy(benchmark::State& state) {
    constexpr size_t pass_bytes = 3 * frame_bytes;
    std::vector<uint8_t> from(pass_bytes, 1), to(pass_bytes);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), pass_bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

std::string named(const char* step, cpu_level level) {
    return std::string(step) + "/" + cpu_level_name(level);
}

// Each step in every version this CPU runs (field/plain, field/sse2, ...), then as the
// library of fast loops runs it (field/fast).
void register_all() {
    for (cpu_level level : cpu_levels)
        if (cpu_runs(level))
            benchmark::RegisterBenchmark(named("field", level).c_str(), time_field,
                                         loops_of(level).fill);
    benchmark::RegisterBenchmark("field/fast", time_field, chosen_fill_height_field);
    for (cpu_level level : cpu_levels)
        if (cpu_runs(level))
            benchmark::RegisterBenchmark(named("render", level).c_str(), time_renderer,
                                         loops_of(level).render);
    benchmark::RegisterBenchmark("render/fast", time_renderer, chosen_render_frame);
    for (cpu_level level : cpu_levels)
        if (cpu_runs(level))
            benchmark::RegisterBenchmark(named("pass", level).c_str(), time_pass,
                                         loops_of(level).fill, loops_of(level).render);
    benchmark::RegisterBenchmark("pass/fast", time_pass, chosen_fill_height_field,
                                 chosen_render_frame);
    if (cpu_runs(cpu_level::avx2))
        benchmark::RegisterBenchmark("floor/avx2", time_floor);
#ifdef RIPPLE_BENCH_RGB
    // The plain conversion is the desktop's own.
    benchmark::RegisterBenchmark("rgb/plain", time_rgb, indices_to_rgb);
    for (cpu_level level : {cpu_level::sse2, cpu_level::avx2})
        if (cpu_runs(level))
            benchmark::RegisterBenchmark(named("rgb", level).c_str(), time_rgb,
                                         loops_of(level).rgb);
    benchmark::RegisterBenchmark("rgb/fast", time_rgb, fast_indices_to_rgb);
    benchmark::RegisterBenchmark("frame/plain", time_frame, fill_height_field, render_frame,
                                 indices_to_rgb);
    benchmark::RegisterBenchmark("frame/fast", time_frame, chosen_fill_height_field,
                                 chosen_render_frame, fast_indices_to_rgb);
#endif
    benchmark::RegisterBenchmark("memcpy/192000", time_memcpy);
}

// Keeps the real time per iteration of every repetition in microseconds, by benchmark name.
class collecting_reporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, std::vector<double>> times;
    // Plain text, so that the summary lines stand alone at the end.
    collecting_reporter() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times[run.run_name.function_name].push_back(
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) *
                    1e6);
        ConsoleReporter::ReportRuns(runs);
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

const char usage[] =
    "usage: ripple-bench [--summary] [benchmark options]\n"
    "Times the ring field, the renderer and the whole pass on every level of loops this\n"
    "processor runs (plain, sse2, avx2) and as the fast loops run them (fast: the fastest\n"
    "level, or the one RIPPLE_CPU=plain|sse2|avx2 names), the practical floor of a pass and a\n"
    "memcpy of the 192,000 bytes a pass touches.\n"
    "  --summary  a short run of the whole pass on every level, the floor and the memcpy, 9\n"
    "             repetitions interleaved: a line for each with its median, its ratio to the\n"
    "             plain pass and to the memcpy, then the line\n"
    "               speedup=<plain pass / fast pass> memcpy_ratio=<fast pass / memcpy>\n"
    "             Benchmark options after it change the run (--benchmark_repetitions=3).\n"
    "Benchmark options (Google Benchmark's):\n";

// The summary of a run of the passes, the floor and the memcpy, from their medians.
int print_summary(std::map<std::string, std::vector<double>>& times) {
    const std::string fast = named("pass", chosen_cpu_level());
    if (times["pass/plain"].empty() || times[fast].empty() || times["memcpy/192000"].empty()) {
        fprintf(stderr, "ripple-bench: the summary benchmarks did not run\n");
        return 1;
    }
    const double plain = median(times["pass/plain"]);
    const double copy = median(times["memcpy/192000"]);
    for (cpu_level level : cpu_levels) {
        const std::string name = named("pass", level);
        if (times[name].empty())
            continue;
        const double pass = median(times[name]);
        printf("%-14s %8.2f us  speedup %6.2f  memcpy_ratio %6.2f\n", name.c_str(), pass,
               plain / pass, pass / copy);
    }
    if (!times["floor/avx2"].empty() && !times["pass/avx2"].empty()) {
        const double floor = median(times["floor/avx2"]);
        printf("%-14s %8.2f us  pass/avx2 / floor %6.2f\n", "floor/avx2", floor,
               median(times["pass/avx2"]) / floor);
    }
    printf("%-14s %8.2f us\n", "memcpy/192000", copy);
    const double fast_pass = median(times[fast]);
    printf("speedup=%.2f memcpy_ratio=%.2f\n", plain / fast_pass, fast_pass / copy);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool summary = false;
    std::vector<char*> args = {argv[0]};
    // The summary's settings come first, so that options given after them change them.
    std::vector<std::string> summary_options = {
        "--benchmark_filter=^(pass/(plain|sse2|avx2)|floor/avx2|memcpy/192000)$",
        "--benchmark_repetitions=9",
        "--benchmark_min_time=0.05",
        "--benchmark_enable_random_interleaving=true",
        "--benchmark_report_aggregates_only=false",
        "--benchmark_color=false"};
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "--summary") == 0)
            summary = true;
    if (summary)
        for (std::string& option : summary_options)
            args.push_back(option.data());
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0)
            fputs(usage, stdout); // Google Benchmark's list follows, and it exits
        if (strcmp(argv[i], "--summary") != 0)
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;
    register_all();
    if (!summary) {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    collecting_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return print_summary(reporter.times);
}
