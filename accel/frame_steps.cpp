// The program's two per-frame steps on the fastest loops this CPU runs; they take the place
// of effect/frame_steps.cpp in the targets that link ripple_fast_frames.
#include "accel/accel.h"
#include "effect/effect.h"
#include "machine/machine.h"

void build_height_field() {
    wave_phase = static_cast<uint16_t>(wave_phase - 50);
    fast_fill_height_field(segment_memory(height_field_segment), mouse_x, mouse_y, wave_phase);
}

void render_displaced(uint16_t destination) {
    fast_render_frame(segment_memory(destination), segment_memory(height_field_segment),
                      segment_memory(picture_block_segment));
}
