// Any bytes as piccy.raw: the demo starts, runs two passes and ends normally, having taken
// the file's first 64,000 bytes as the picture and the next 768 as the palette, with what the
// file does not reach left as the blocks and the buffer started (zero), and the picture
// unchanged by the passes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effect/effect.h"
#include "machine/machine.h"
#include "machine/scripted/scripted.h"

namespace {

constexpr int passes = 2;

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "picture file fuzz: %s\n", what);
    std::abort();
}

// length bytes of the file from offset from on, zero where the file has ended.
std::vector<uint8_t> part(const uint8_t* data, size_t size, size_t from, size_t length) {
    std::vector<uint8_t> out(length, 0);
    if (size > from)
        std::memcpy(out.data(), data + from, size - from < length ? size - from : length);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The picture block is read as a 65,536-byte window, so its zero tail is checked too.
    std::vector<uint8_t> picture(65536, 0);
    const std::vector<uint8_t> pixels = part(data, size, 0, frame_bytes);
    std::copy(pixels.begin(), pixels.end(), picture.begin());
    const std::vector<uint8_t> palette = part(data, size, frame_bytes, palette_bytes);

    scripted::Script script;
    script.passes = passes;
    script.mouse = {{320, 100}, {65535, 0}};
    script.picture.emplace(data, data + size);
    script.keep_frames = false;
    int frames = 0;
    script.on_frame = [&](const uint8_t*) {
        // Called during the run, while the blocks are still held.
        frames++;
        if (std::memcmp(segment_memory(picture_block_segment), picture.data(), picture.size()))
            fault("the picture block is not the file's first 64,000 bytes");
    };
    const scripted::Run run = scripted::run(script);

    if (run.exit_status != 0 || run.passes != passes || frames != passes)
        fault("the run did not make its passes and end with status 0");
    int uploads = 0;
    for (const scripted::Event& event : run.events)
        if (event.call == scripted::Call::upload_palette) {
            uploads++;
            if (event.data != palette)
                fault("the palette sent is not the file's bytes 64,000 to 64,767");
        }
    if (uploads != 1)
        fault("the palette was not sent exactly once");
    return 0;
}
