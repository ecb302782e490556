// The browser's per-frame work timed in the browser: the pass (ring field, then renderer) on
// the plain loops and on the WebAssembly SIMD ones the page runs, each step on its own, and
// the conversion of the screen to RGBA for the canvas. Every kernel is timed in turn within
// each round, a batch of calls at a time (the browser's clock is coarse), and the medians are
// printed, one line each:
//   <kernel> <median ms per call> <least ms per call>
// then `speedup=<plain pass / SIMD pass>` and whether the two passes gave the same bytes.
#include <emscripten.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "accel/wasm.h"
#include "bench/bench_scene.h"
#include "effect/effect.h"
#include "machine/web/rgba.h"

namespace {

using namespace bench_scene;

struct frame_data {
    std::vector<uint8_t> picture = std::vector<uint8_t>(frame_bytes);
    std::vector<uint8_t> field = std::vector<uint8_t>(frame_bytes);
    std::vector<uint8_t> frame = std::vector<uint8_t>(frame_bytes);
    std::vector<uint32_t> palette = std::vector<uint32_t>(256);
    std::vector<uint32_t> rgba = std::vector<uint32_t>(frame_bytes);
    std::vector<std::vector<uint8_t>> fields; // one per mouse position, for the renderer alone
    int frame_number = 0;

    frame_data() {
        make_scene(picture, palette);
        for (int i = 0; i < path_length; i++) {
            fields.emplace_back(frame_bytes);
            fill_pass(fill_height_field, fields.back().data(), i);
        }
    }

    void pass(fill_kernel fill_kernel, render_kernel render) {
        fill_pass(fill_kernel, field.data(), frame_number++);
        render(frame.data(), field.data(), picture.data(), row_offsets);
    }
    void render_only(render_kernel render) {
        render(frame.data(), fields[frame_number++ % path_length].data(), picture.data(),
               row_offsets);
    }
};

frame_data data;

struct kernel {
    const char* name;
    void (*run)();
    std::vector<double> per_call; // ms, one per round
};

kernel kernels[] = {
    {"pass/plain", [] { data.pass(fill_height_field, render_frame); }, {}},
    {"pass/simd", [] { data.pass(fill_height_field_wasm, render_frame_wasm); }, {}},
    {"field/plain",
     [] { fill_pass(fill_height_field, data.field.data(), data.frame_number++); },
     {}},
    {"field/simd",
     [] { fill_pass(fill_height_field_wasm, data.field.data(), data.frame_number++); },
     {}},
    {"render/plain", [] { data.render_only(render_frame); }, {}},
    {"render/simd", [] { data.render_only(render_frame_wasm); }, {}},
    {"rgba", [] { indices_to_rgba(data.frame.data(), data.palette.data(), data.rgba.data()); }, {}},
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Whether both passes give the same frames along the mouse path.
bool passes_agree() {
    std::vector<uint8_t> plain(frame_bytes, 0), simd(frame_bytes, 0);
    for (int i = 0; i < path_length; i++) {
        fill_pass(fill_height_field, data.field.data(), i);
        render_frame(plain.data(), data.field.data(), data.picture.data(), row_offsets);
        fill_pass(fill_height_field_wasm, data.field.data(), i);
        render_frame_wasm(simd.data(), data.field.data(), data.picture.data(), row_offsets);
        if (plain != simd)
            return false;
    }
    return true;
}

} // namespace

// ripple-bench.js takes the number of rounds and of calls per batch from the page's query.
int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const int calls = argc > 2 ? std::max(1, atoi(argv[2])) : 40;
    for (kernel& k : kernels)
        k.run(); // once before timing: compiled and in the cache
    for (int round = 0; round < rounds; round++)
        for (kernel& k : kernels) {
            const double start = emscripten_get_now();
            for (int i = 0; i < calls; i++)
                k.run();
            k.per_call.push_back((emscripten_get_now() - start) / calls);
        }
    printf("kernel ms_median ms_least (%d rounds of %d calls)\n", rounds, calls);
    for (const kernel& k : kernels)
        printf("%-12s %.4f %.4f\n", k.name, median(k.per_call),
               *std::min_element(k.per_call.begin(), k.per_call.end()));
    printf("speedup=%.2f identical=%s\n", median(kernels[0].per_call) / median(kernels[1].per_call),
           passes_agree() ? "yes" : "no");
}
