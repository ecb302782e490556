/*
 * Runs the program inside the calling process, answering its platform calls from a Script and
 * recording them in a Run. run() points the one global machine at both, calls ripple_main and gets
 * control back when dos_exit throws Exit. A pass opens in read_mouse and closes at the next
 * keyboard poll, mode set or exit, which is when the finished frame is handed out. The machine,
 * the blocks and the effect's globals are shared, so runs must follow one another and not overlap.
 */
#include "machine/scripted/scripted.h"

#include <cstring>
#include <memory>
#include <vector>

#include "app/program.h"
#include "effect/effect.h"
#include "machine/hosted/blocks.h"
#include "machine/machine.h"

namespace {

struct Exit {
    uint8_t status;
};

// script and run are borrowed from the caller and the frame of run(), and are set only while the
// program runs; the platform calls below rely on both.
struct Machine {
    const scripted::Script* script = nullptr;
    scripted::Run* run = nullptr;
    int allocations = 0;
    std::unique_ptr<uint8_t[]> video;
    uint64_t key_polls = 0;
    uint64_t mouse_reads = 0;
    bool pass_open = false;
    size_t file_position = 0;
};

Machine machine;
hosted::BlockTable blocks;

scripted::Event event(scripted::Call call, uint32_t value = 0, uint32_t segment = 0,
                      std::string text = {}, std::vector<uint8_t> data = {}) {
    return {call, value, segment, std::move(text), std::move(data)};
}

void log(scripted::Event event) {
    machine.run->events.push_back(std::move(event));
}

void log_pass(scripted::Event event) {
    if (machine.script->log_passes)
        log(std::move(event));
}

// A pass ends when the program comes back to the keyboard test or leaves the loop.
void close_pass() {
    if (!machine.pass_open)
        return;
    machine.pass_open = false;
    machine.run->passes++;
    // The callback sees the live video memory, not a copy, so it must copy whatever it wants to
    // keep beyond the call.
    if (machine.script->on_frame)
        machine.script->on_frame(machine.video.get());
    if (machine.script->keep_frames)
        machine.run->frames.emplace_back(machine.video.get(), machine.video.get() + frame_bytes);
}

// These globals outlive a run; without the reset a second run in the same process would start with
// the first one's segments, wave phase and tables.
void reset_effect_state() {
    height_field_segment = 0;
    picture_block_segment = 0;
    std::memset(palette_buffer, 0, sizeof palette_buffer);
    std::memset(wave_table, 0, sizeof wave_table);
    std::memset(row_offsets, 0, sizeof row_offsets);
    wave_phase = 0;
    mouse_x = 0;
    mouse_y = 0;
}

} // namespace

namespace scripted {

Run run(const scripted::Script& script) {
    Run result;
    machine = Machine{};
    machine.script = &script;
    machine.run = &result;
    machine.video = std::make_unique<uint8_t[]>(65536); // zeroed
    reset_effect_state();
    try {
        ripple_main();
    } catch (const Exit& exit) {
        result.exit_status = exit.status;
    }
    blocks.free_all(); // as DOS does when a process ends
    machine.script = nullptr;
    machine.run = nullptr;
    return result;
}

} // namespace scripted

using scripted::Call;
using scripted::Event;

void set_video_mode(uint16_t mode) {
    // The open pass must close before the memory is cleared, or its frame would be handed out
    // black.
    close_pass();
    log(event(Call::set_video_mode, mode));
    std::memset(machine.video.get(), 0, 65536);
}

void wait_retrace() {
    log_pass(event(Call::wait_retrace));
}

void upload_palette() {
    log(event(Call::upload_palette, 0, 0, {}, {palette_buffer, palette_buffer + palette_bytes}));
}

uint8_t read_key_port() {
    close_pass();
    const scripted::Script& s = *machine.script;
    const uint64_t poll = machine.key_polls++;
    uint8_t byte;
    // A list of key bytes takes precedence over the pass count. With no list and passes = 3, polls
    // 0 to 2 read 00h and poll 3 reads 01h, as does any poll past the end of a list.
    if (!s.key_polls.empty())
        byte = poll < s.key_polls.size() ? s.key_polls[poll] : 0x01;
    else
        byte = poll < s.passes ? 0x00 : 0x01;
    log_pass(event(Call::read_key_port, byte));
    return byte;
}

void read_mouse() {
    const auto& path = machine.script->mouse;
    const uint64_t pass = machine.mouse_reads++;
    const scripted::MousePosition at = path.empty()
                                           ? scripted::MousePosition{320, 100}
                                           : path[pass < path.size() ? pass : path.size() - 1];
    mouse_x = at.x;
    mouse_y = at.y;
    machine.pass_open = true;
    // X goes in the upper 16 bits: 320,100 is logged as 01400064h.
    log_pass(event(Call::read_mouse, static_cast<uint32_t>(at.x) << 16 | at.y));
}

uint8_t* segment_memory(uint16_t segment) {
    return segment == video_segment ? machine.video.get() : blocks.memory(segment);
}

uint16_t dos_allocate(uint16_t paragraphs) {
    // Counted from 1 and including refused requests, so a refuse_allocation of 2 refuses the
    // second request alone and 0 matches none.
    const int nth = ++machine.allocations;
    const uint16_t segment =
        nth == machine.script->refuse_allocation ? 0 : blocks.allocate(paragraphs);
    log(event(Call::allocate, paragraphs, segment));
    return segment;
}

void dos_free(uint16_t segment) {
    log(event(Call::free, 0, segment));
    blocks.free(segment);
}

bool dos_open_read_write(const char* name, uint16_t* handle) {
    const bool opened = std::strcmp(name, "piccy.raw") == 0 && machine.script->picture.has_value();
    log(event(Call::open, opened ? 1u : 0u, 0, name));
    if (opened) {
        *handle = 5;
        machine.file_position = 0;
    }
    return opened;
}

void dos_read(uint16_t, uint8_t* destination, uint16_t count) {
    // Needs a picture in the script, which a successful open has already established.
    const std::vector<uint8_t>& file = *machine.script->picture;
    const size_t left =
        file.size() > machine.file_position ? file.size() - machine.file_position : 0;
    // Reads stop at the end of the file: at position 8 of 10 bytes, a count of 5 copies 2 and
    // leaves the rest of the destination alone.
    const size_t n = count < left ? count : left;
    if (n != 0)
        std::memcpy(destination, file.data() + machine.file_position, n);
    machine.file_position += n;
    // The event's value is the count asked for; its segment field carries the bytes really read.
    log(event(Call::read, count, static_cast<uint32_t>(n)));
}

void dos_close(uint16_t) {
    log(event(Call::close));
}

void dos_write_stdout(const char* text) {
    log(event(Call::message, 0, 0, text));
}

void dos_exit(uint8_t status) {
    // Closing first counts a pass still open at exit and puts the exit event after it.
    close_pass();
    log(event(Call::exit, status));
    throw Exit{status};
}
