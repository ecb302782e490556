// The two per-frame steps of the program on the effect's blocks. They live apart from the
// loops they run so that a target can link its own definition of them on faster loops that
// give the same bytes.
#include "effect/effect.h"
#include "machine/machine.h"

void build_height_field() {
    wave_phase = static_cast<uint16_t>(wave_phase - 50);
    fill_height_field(segment_memory(height_field_segment), mouse_x, mouse_y, wave_phase);
}

void render_displaced(uint16_t destination) {
    render_frame(segment_memory(destination), segment_memory(height_field_segment),
                 segment_memory(picture_block_segment));
}
