// A machine driven by a script and recording every call, for tests and tools.
// scripted::run() runs the program flow on it in this process: dos_exit() ends the run,
// not the process.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace scripted {

struct MousePosition {
    uint16_t x;
    uint16_t y;
};

struct Script {
    // Byte the keyboard port returns at each poll. When empty, the port reads 00h for
    // passes polls and 01h (Esc) after; when given, 01h once the list runs out.
    std::vector<uint8_t> key_polls;
    uint64_t passes = 0;
    // Position the mouse driver reports at each pass; the last one repeats.
    std::vector<MousePosition> mouse = {{320, 100}};
    // Which allocation DOS refuses: 0 none, 1 the first, 2 the second.
    int refuse_allocation = 0;
    // Contents of piccy.raw; no value: the open fails.
    std::optional<std::vector<uint8_t>> picture;
    // Receives the 64,000 bytes of video memory at the end of every pass.
    std::function<void(const uint8_t* frame)> on_frame;
    // Keep frames in Run::frames and log per-pass calls; off for very long runs.
    bool keep_frames = true;
    bool log_passes = true;
};

enum class Call {
    set_video_mode, // value: mode
    wait_retrace,
    upload_palette, // data: the 768 bytes sent
    read_key_port,  // value: byte returned
    read_mouse,     // value: x << 16 | y
    allocate,       // value: paragraphs; segment: result
    free,           // segment
    open,           // text: name; value: 1 opened, 0 failed
    read,           // value: count asked; segment: bytes delivered
    close,
    message, // text
    exit,    // value: status
};

struct Event {
    Call call;
    uint32_t value = 0;
    uint32_t segment = 0;
    std::string text;
    std::vector<uint8_t> data;
};

struct Run {
    std::vector<Event> events;
    std::vector<std::vector<uint8_t>> frames;
    uint64_t passes = 0;
    int exit_status = -1;
};

// Runs the program from a fresh start (all effect state zero) to its end.
Run run(const Script& script);

} // namespace scripted
