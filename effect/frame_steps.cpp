// The two per-frame steps of the program on the effect's blocks and tables, on the loops of
// the library the program links.
#include "effect/effect.h"
#include "machine/machine.h"

void build_height_field() {
    wave_phase = static_cast<uint16_t>(wave_phase - 50);
    chosen_fill_height_field(segment_memory(height_field_segment), wave_table, mouse_x, mouse_y,
                             wave_phase);
}

void render_displaced(uint16_t destination) {
    chosen_render_frame(segment_memory(destination), segment_memory(height_field_segment),
                        segment_memory(picture_block_segment), row_offsets);
}
