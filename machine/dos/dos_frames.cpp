// The library of loops of the DOS build: the plain loops' work done row by row in
// frame_rows.s, which keeps every value in a register, on tables prepared here. It gives the
// same bytes as the plain loops (scripts/test-dos.sh compares the frames). Blocks that do not
// start on a paragraph, which DOS never gives, are left to the plain loops.
#include "effect/effect.h"
#include "machine/dos/dos.h"

namespace {

// Rows a displaced row can reach: y + dy for y in 1..198 and dy in -128..127.
constexpr int lowest_source_row = 1 - 128;
constexpr int highest_source_row = frame_height - 2 + 127;
constexpr int source_rows = highest_source_row - lowest_source_row + 1;

// The real-mode segment whose offset 0 is at pointer; false if there is none.
bool segment_of(const void* pointer, uint16_t* segment) {
    const uint32_t linear =
        image_base + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
    if ((linear & 15) != 0 || linear > 0xFFFF0)
        return false;
    *segment = static_cast<uint16_t>(linear >> 4);
    return true;
}

} // namespace

extern "C" {
uint8_t height_of_wave[256]; // wave >> 2, read by fill_height_row

void fill_height_row(uint16_t field_segment, uint16_t row_offset, uint16_t distance, uint16_t step);
void render_row(uint16_t destination_segment, uint16_t field_segment, uint16_t picture_segment,
                uint16_t row_offset, const uint16_t* sources_of_row);
}

void chosen_fill_height_field(uint8_t* field, const uint8_t* wave, uint16_t mouse_x_units,
                              uint16_t mouse_y_units, uint16_t phase) {
    uint16_t field_segment;
    if (!segment_of(field, &field_segment)) {
        fill_height_field(field, wave, mouse_x_units, mouse_y_units, phase);
        return;
    }
    for (uint16_t i = 0; i < 256; i++)
        height_of_wave[i] = static_cast<uint8_t>(wave[i] >> 2);
    const uint16_t m = static_cast<uint16_t>(mouse_x_units >> 2);
    const uint16_t step = static_cast<uint16_t>((0u - 2u * m) << 4);
    const uint16_t phase_bits = static_cast<uint16_t>(phase << 8);
    for (uint16_t y = 0; y < frame_height; y++) {
        const uint16_t dy = static_cast<uint16_t>(y - mouse_y_units);
        const uint16_t distance = static_cast<uint16_t>(static_cast<uint32_t>(dy) * dy);
        fill_height_row(field_segment, static_cast<uint16_t>(y * frame_width),
                        static_cast<uint16_t>((distance << 4) + phase_bits), step);
    }
}

void chosen_render_frame(uint8_t* destination, const uint8_t* field, const uint8_t* picture,
                         const uint16_t* rows) {
    uint16_t destination_segment, field_segment, picture_segment;
    if (!segment_of(destination, &destination_segment) || !segment_of(field, &field_segment) ||
        !segment_of(picture, &picture_segment)) {
        render_frame(destination, field, picture, rows);
        return;
    }
    // The source offset of each row plus 319, on the stack (it has room; no memory is taken
    // from DOS for it). A row above the screen reads row 0. Rows past the 320 of the table,
    // which need a height difference over 121 (heights are 0..63) and for which the plain
    // loop would read past its table, read the last.
    uint16_t source_of_row[source_rows];
    for (int row = lowest_source_row; row <= highest_source_row; row++) {
        const int clamped = row < 0 ? 0 : row > 319 ? 319 : row;
        source_of_row[row - lowest_source_row] = static_cast<uint16_t>(rows[clamped] + 319);
    }
    for (uint16_t y = 1; y < frame_height - 1; y++)
        render_row(destination_segment, field_segment, picture_segment, rows[y],
                   &source_of_row[y - lowest_source_row]);
}
