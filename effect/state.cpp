/*
 * Defines the effect's shared state, all zero until other code fills it.
 */
#include "effect/effect.h"

uint16_t height_field_segment;
uint16_t picture_block_segment;
uint8_t palette_buffer[palette_bytes];
uint8_t wave_table[256];
uint16_t row_offsets[320];
uint16_t wave_phase;
uint16_t mouse_x;
uint16_t mouse_y;
