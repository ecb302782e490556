// RIPREC.EXE: the demo on the real DOS machine with scripted input, for tests. The command
// tail "N X,Y [X,Y ...]" gives the number of passes and the mouse position of each pass (the
// last one repeats); no key is needed. The video memory after each pass goes to FRAMES.BIN
// (N x 64,000 bytes) and the wave table to WAVE.BIN (256 bytes). Both appear only when the
// run ends normally: they are written under temporary names and renamed at the end. It then
// prints how long the frames took, in PIT ticks (1,193,182 a second), for measurements.
#include "app/program.h"
#include "effect/effect.h"
#include "machine/dos/dos.h"
#include "machine/machine.h"

namespace {

struct Position {
    uint16_t x;
    uint16_t y;
};

constexpr uint16_t max_positions = 64; // more than a 127-character command tail can hold
constexpr uint8_t esc_make_code = 0x01;

const char* const frames_temporary = "FRAMES.$$$";
const char* const frames_name = "FRAMES.BIN";
const char* const wave_temporary = "WAVE.$$$";
const char* const wave_name = "WAVE.BIN";

uint16_t passes_wanted;
uint16_t passes_done;
Position path[max_positions];
uint16_t path_length;
bool pass_open;
bool frames_open; // and the PIT clock running, which starts and stops with the file
uint16_t frames_handle;

// A frame's work is what lies between the end of one wait for the retrace and the start of
// the next (rendering, input, the height field), less the writing of the frame to the file.
// The span runs from the end of the first wait to the end of the last. The sums wrap after
// an hour.
struct Timing {
    uint16_t waits;
    uint32_t first_wait_end;
    uint32_t last_wait_end;
    uint32_t writing; // since the last wait
    uint32_t work;    // of every frame
    uint32_t most_work;
};
Timing timing;

[[noreturn]] void usage(const char* why) {
    print_format("RIPREC: %s\r\nusage: RIPREC N X,Y [X,Y ...]\r\n", why);
    dos_exit(2);
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// A decimal number 0..65535 at text; moves text past it. False if there is none.
bool parse_number(const char*& text, uint16_t& value) {
    if (*text < '0' || *text > '9')
        return false;
    uint32_t v = 0;
    while (*text >= '0' && *text <= '9') {
        v = v * 10 + static_cast<uint32_t>(*text++ - '0');
        if (v > 65535)
            return false;
    }
    value = static_cast<uint16_t>(v);
    return true;
}

bool at_word_end(const char* text) {
    return *text == '\0' || is_blank(*text);
}

void parse_command_tail() {
    char text[128];
    const uint8_t length = command_tail[0] < 127 ? command_tail[0] : 127;
    for (uint8_t i = 0; i < length; i++)
        text[i] = static_cast<char>(command_tail[1 + i]);
    text[length] = '\0';

    const char* t = text;
    while (is_blank(*t))
        t++;
    if (*t == '\0')
        usage("the number of passes and the mouse positions are missing");
    if (!parse_number(t, passes_wanted) || !at_word_end(t))
        usage("N must be a number of passes from 0 to 65535");
    for (;;) {
        while (is_blank(*t))
            t++;
        if (*t == '\0')
            break;
        if (path_length == max_positions)
            usage("too many mouse positions");
        Position& at = path[path_length++];
        if (!parse_number(t, at.x) || *t++ != ',' || !parse_number(t, at.y) || !at_word_end(t))
            usage("each mouse position is X,Y with X and Y from 0 to 65535");
    }
    if (path_length == 0)
        usage("at least one mouse position is needed");
}

bool write_whole(uint16_t handle, const void* data, uint16_t count) {
    return dos_write(handle, data, count) == count;
}

// The old file goes first: DOS does not rename over an existing file.
bool replace_file(const char* from, const char* to) {
    dos_delete(to);
    return dos_rename(from, to);
}

bool write_wave_table() {
    uint16_t handle;
    if (!dos_create(wave_temporary, &handle))
        return false;
    const bool written = write_whole(handle, wave_table, sizeof wave_table);
    dos_close(handle);
    return written && replace_file(wave_temporary, wave_name);
}

void print_timing() {
    if (timing.waits < 2)
        return;
    print_format("RIPREC timing in PIT ticks: frames=%u work=%u most=%u span=%u\r\n",
                 static_cast<unsigned>(timing.waits - 1), timing.work, timing.most_work,
                 timing.last_wait_end - timing.first_wait_end);
}

} // namespace

void wait_retrace() {
    const uint32_t work_end = pit_clock_ticks();
    if (timing.waits != 0) {
        const uint32_t work = work_end - timing.last_wait_end - timing.writing;
        timing.work += work;
        if (work > timing.most_work)
            timing.most_work = work;
    }
    wait_for_retrace_start();
    timing.last_wait_end = pit_clock_ticks();
    if (timing.waits == 0)
        timing.first_wait_end = timing.last_wait_end;
    timing.waits++;
    timing.writing = 0;
}

uint8_t read_key_port() {
    if (pass_open) {
        pass_open = false;
        const uint32_t write_start = pit_clock_ticks();
        if (!write_whole(frames_handle, segment_memory(video_segment), frame_bytes)) {
            set_video_mode(0x03);
            print_format("RIPREC: cannot write %s (disk full?)\r\n", frames_temporary);
            dos_exit(1); // DOS gives back the blocks as the process ends
        }
        timing.writing += pit_clock_ticks() - write_start;
        passes_done++;
    }
    return passes_done < passes_wanted ? 0x00 : esc_make_code;
}

void read_mouse() {
    const Position& at = path[passes_done < path_length ? passes_done : path_length - 1];
    mouse_x = at.x;
    mouse_y = at.y;
    pass_open = true;
}

uint8_t before_exit(uint8_t status) {
    if (!frames_open)
        return status;
    frames_open = false;
    stop_pit_clock();
    dos_close(frames_handle);
    if (status != 0) {
        dos_delete(frames_temporary);
        return status;
    }
    if (!replace_file(frames_temporary, frames_name) || !write_wave_table()) {
        print_format("RIPREC: cannot write %s and %s\r\n", frames_name, wave_name);
        dos_delete(frames_temporary);
        dos_delete(wave_temporary);
        return 1;
    }
    print_timing();
    return 0;
}

int main() {
    parse_command_tail();
    if (!dos_create(frames_temporary, &frames_handle)) {
        print_format("RIPREC: cannot create %s\r\n", frames_temporary);
        dos_exit(1);
    }
    frames_open = true;
    start_pit_clock();
    ripple_main();
}
