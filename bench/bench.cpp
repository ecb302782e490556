// ripple-bench [--summary] [benchmark options]
//
// Times the ring field, the renderer and the whole pass (field, then renderer), each in its
// plain and its accelerated version, and a memcpy of the 192,000 bytes a pass touches (the
// field, the picture and the frame), all in one run. Where the desktop target is built, also
// its conversion of the frame to texture pixels and the frame as the desktop makes it (pass,
// then conversion). --summary runs a short measurement of the
// passes and the memcpy, repeated and interleaved, and ends with the line
//   speedup=<plain pass / fast pass> memcpy_ratio=<fast pass / memcpy>
// from the medians of the repetitions. The fast versions are those the library of fast loops
// chooses, so RIPPLE_CPU=sse2 (or plain, or avx2) measures that level's.
#include <benchmark/benchmark.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "accel/accel.h"
#include "effect/effect.h"
#ifdef RIPPLE_BENCH_RGB
#include "machine/desktop/rgb.h"
#endif

namespace {

// A run of the demo in miniature: the mouse visits the centre, the corners, the edges and
// places off the screen while the phase moves on by 49 per frame, as in the program.
const uint16_t mouse_path[][2] = {{320, 100}, {0, 0},     {639, 199}, {100, 30}, {500, 170},
                                  {320, 0},   {639, 100}, {0, 300},   {200, 60}, {64000, 65000}};
constexpr int path_length = sizeof mouse_path / sizeof mouse_path[0];

using fill_kernel = decltype(cpu_loops::fill);
using render_kernel = decltype(cpu_loops::render);

// The field of the pass numbered frame of that run.
void fill_pass(fill_kernel fill, uint8_t* field, int frame) {
    const auto* mouse = mouse_path[frame % path_length];
    fill(field, wave_table, mouse[0], mouse[1], static_cast<uint16_t>(65486 - 49 * frame));
}

struct frame_data {
    std::vector<uint8_t> picture = std::vector<uint8_t>(frame_bytes);
    std::vector<uint8_t> field = std::vector<uint8_t>(frame_bytes);
    std::vector<uint8_t> frame = std::vector<uint8_t>(frame_bytes);
    std::vector<uint32_t> palette = std::vector<uint32_t>(256);
    std::vector<uint32_t> pixels = std::vector<uint32_t>(frame_bytes);
    // One field per mouse position, for timing the renderer on its own.
    std::vector<std::vector<uint8_t>> fields;

    frame_data() {
        build_wave_table();
        build_row_offsets();
        std::mt19937 random(7);
        // A picture with some smoothness, as a photograph has, rather than pure noise.
        for (int i = 0; i < frame_bytes; i++)
            picture[i] = static_cast<uint8_t>((i % 320) / 3 + (i / 320) / 2 + random() % 8);
        for (uint32_t& entry : palette)
            entry = 0xFF000000u | (random() & 0xFFFFFF);
        for (int i = 0; i < path_length; i++) {
            fields.emplace_back(frame_bytes);
            fill_pass(fill_height_field, fields.back().data(), i);
        }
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
    benchmark::RegisterBenchmark("pass/plain", time_pass, fill_height_field, render_frame);
    benchmark::RegisterBenchmark("pass/fast", time_pass, chosen_fill_height_field,
                                 chosen_render_frame);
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

// Keeps the real time per iteration of every repetition, by benchmark name.
class collecting_reporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, std::vector<double>> times;
    // Plain text, so that the summary line stands alone on the last line.
    collecting_reporter() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    bool summary = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; i++) {
        if (i > 0 && strcmp(argv[i], "--summary") == 0)
            summary = true;
        else
            args.push_back(argv[i]);
    }
    std::vector<std::string> extra;
    if (summary)
        extra = {"--benchmark_filter=^(pass/plain|pass/fast|memcpy/192000)$",
                 "--benchmark_repetitions=9",
                 "--benchmark_min_time=0.05",
                 "--benchmark_enable_random_interleaving=true",
                 "--benchmark_report_aggregates_only=false",
                 "--benchmark_color=false"};
    for (std::string& option : extra)
        args.push_back(option.data());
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
    {
        auto& t = reporter.times;
        if (t["pass/plain"].empty() || t["pass/fast"].empty() || t["memcpy/192000"].empty()) {
            fprintf(stderr, "ripple-bench: the summary benchmarks did not run\n");
            return 1;
        }
        const double plain = median(t["pass/plain"]);
        const double fast = median(t["pass/fast"]);
        const double copy = median(t["memcpy/192000"]);
        printf("speedup=%.2f memcpy_ratio=%.2f\n", plain / fast, fast / copy);
    }
    return 0;
}
