/*
 * Runs the program from start-up to exit: two blocks and the tables, then the picture, then one
 * frame per loop pass until Esc. The segment globals carry the blocks' ownership, so every exit
 * path can share release_blocks.
 */
#include "app/program.h"

#include "effect/effect.h"
#include "machine/machine.h"

constexpr uint8_t esc_make_code = 0x01;
constexpr uint16_t mode_13h = 0x13;
constexpr uint16_t mode_text = 0x03;

uint16_t alloc_block(uint16_t paragraphs) {
    return dos_allocate(paragraphs);
}

void free_block(uint16_t segment) {
    dos_free(segment);
}

// The height-field block is always given back first, the picture block second.
void release_blocks() {
    // Segment 0 means not held: if the second allocation fails, only the first block is freed.
    if (height_field_segment != 0)
        free_block(height_field_segment);
    if (picture_block_segment != 0)
        free_block(picture_block_segment);
}

void fail_start(const char* message) {
    dos_write_stdout(message);
    release_blocks();
    dos_exit(10);
}

void init_effect() {
    height_field_segment = alloc_block(block_paragraphs);
    if (height_field_segment == 0)
        fail_start("Not enough conventional memory.\n");
    picture_block_segment = alloc_block(block_paragraphs);
    if (picture_block_segment == 0)
        fail_start("Not enough conventional memory.\n");
    build_wave_table();
    build_row_offsets();
}

void ripple_main() {
    init_effect();
    // Must precede the mode set, since fail_start prints without restoring text mode, and
    // upload_palette, whose palette_buffer it fills.
    load_picture();
    set_video_mode(mode_13h);
    upload_palette(); // after the mode set, which loads the standard palette
    wave_phase = 0;
    while (read_key_port() != esc_make_code) {
        read_mouse();
        build_height_field();
        wait_retrace();
        render_displaced(video_segment);
        // build_height_field already lowered the phase by 50, so each frame nets -49, wrapping at
        // 16 bits: 0, 65486, then 65487.
        wave_phase = static_cast<uint16_t>(wave_phase + 1);
    }
    set_video_mode(mode_text);
    release_blocks();
    dos_exit(0);
}
