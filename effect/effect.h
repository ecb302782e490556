// The shared state of the ripple effect and the procedures that work on it.
#pragma once
#include <stdint.h>

constexpr uint16_t frame_width = 320;
constexpr uint16_t frame_height = 200;
constexpr uint16_t frame_bytes = 64000;
constexpr uint16_t block_paragraphs = 4000; // 64,000 bytes in 16-byte paragraphs
constexpr uint16_t palette_bytes = 768;

// Segment handles of the two blocks; 0 while not obtained.
extern uint16_t height_field_segment;  // height_field: ring height 0..63 per pixel
extern uint16_t picture_block_segment; // picture_block: palette index per pixel

extern uint8_t palette_buffer[palette_bytes]; // 256 x (red, green, blue), DAC values 0..63
extern uint8_t wave_table[256];               // one period of a scaled cosine, 1..255
extern uint16_t row_offsets[320];             // row start offsets, wrapped to 16 bits
extern uint16_t wave_phase;                   // added to every wave index; wraps at 16 bits
extern uint16_t mouse_x;                      // driver units, 0..639 on screen
extern uint16_t mouse_y;                      // driver units, 0..199 on screen

void build_wave_table();
void build_row_offsets();

// Lowers wave_phase by 50, then fills height_field around (mouse_x, mouse_y).
void build_height_field();
// Writes rows 1..198, columns 1..318 of the frame at segment destination.
void render_displaced(uint16_t destination);

// The two per-frame loops on explicit memory, taking everything they read, so that other
// versions can be checked against them. field, picture and destination are 64,000-byte
// frames; wave is a wave table (256 entries) and rows a table of row offsets (320 entries).
void fill_height_field(uint8_t* field, const uint8_t* wave, uint16_t mouse_x_units,
                       uint16_t mouse_y_units, uint16_t phase);
void render_frame(uint8_t* destination, const uint8_t* field, const uint8_t* picture,
                  const uint16_t* rows);

// The loops the two per-frame steps run, with the arguments of the two above. They come
// from the library of loops a program links: ripple_plain_frames (effect/plain_frames.cpp:
// the loops above) or, on x86-64, ripple_fast_frames (accel/: the fastest this CPU runs).
void chosen_fill_height_field(uint8_t* field, const uint8_t* wave, uint16_t mouse_x_units,
                              uint16_t mouse_y_units, uint16_t phase);
void chosen_render_frame(uint8_t* destination, const uint8_t* field, const uint8_t* picture,
                         const uint16_t* rows);
