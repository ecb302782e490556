// The WebAssembly SIMD loops against the plain ones, byte for byte, run under node by the
// browser stage (scripts/test-web.sh). The cases of identity_test.cpp, but for two that do not
// apply here: WebAssembly memory has no pages to guard, and these loops keep no state between
// calls that two threads could share. Prints each failing case and exits 1 if there was one.
#include <stdio.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "accel/identity_cases.h"
#include "accel/wasm.h"
#include "effect/effect.h"
#include "machine/machine.h"
#include "tests/mouse_sweep.h"

namespace {

using namespace identity_cases;
using frame = std::vector<uint8_t>;

int failures = 0;
int checks = 0;

void expect(bool ok, const std::string& what) {
    checks++;
    if (!ok && failures++ < 20)
        printf("FAILED: %s\n", what.c_str());
}

std::string position(uint16_t x, uint16_t y, uint16_t phase) {
    return "mouse " + std::to_string(x) + "," + std::to_string(y) + " phase " +
           std::to_string(phase);
}

// The field the SIMD loop fills, against the plain one already in expected.
void compare_field(const frame& expected, const uint8_t* wave, uint16_t x, uint16_t y,
                   uint16_t phase, const std::string& what) {
    frame actual(frame_bytes, 0xEE);
    fill_height_field_wasm(actual.data(), wave, x, y, phase);
    expect(actual == expected, "field, " + what + ", " + position(x, y, phase));
}

// The frame the SIMD loop renders, against the plain one; the border must stay unwritten.
void compare_frame(const uint8_t* field, const uint8_t* picture, const uint16_t* rows,
                   const std::string& what) {
    frame expected(frame_bytes, 0xEE), actual(frame_bytes, 0xEE);
    render_frame(expected.data(), field, picture, rows);
    render_frame_wasm(actual.data(), field, picture, rows);
    expect(actual == expected, "frame, " + what);
}

void ring_field_for_every_phase_and_many_centres() {
    frame expected(frame_bytes);
    for (auto [x, y] : mouse_positions())
        for (int phase = 0; phase < 256; phase++) {
            // The high byte of the phase changes nothing; vary it all the same.
            const uint16_t full_phase = static_cast<uint16_t>(phase + 256 * (x % 7));
            fill_height_field(expected.data(), wave_table, x, y, full_phase);
            compare_field(expected, wave_table, x, y, full_phase, "every phase");
        }
    // Every ring centre column across the screen and a little beyond, on one row each.
    for (uint16_t x = 0; x < 720; x += 3) {
        fill_height_field(expected.data(), wave_table, x, 77, 1000);
        compare_field(expected, wave_table, x, 77, 1000, "centre columns");
    }
}

// Field and frame at each position of the sets tests/sweep_test.cpp checks the ranges on.
void field_and_frame_on_every_sweep() {
    const frame picture = picture_without_zeros(77);
    frame field(frame_bytes);
    for (const mouse_sweep::Set& set : mouse_sweep::sets)
        for (const mouse_sweep::Position& at : set.positions()) {
            fill_height_field(field.data(), wave_table, at.x, at.y, at.phase);
            compare_field(field, wave_table, at.x, at.y, at.phase, set.name);
            compare_frame(field.data(), picture.data(), row_offsets,
                          std::string(set.name) + ", " + position(at.x, at.y, at.phase));
        }
}

void ring_field_on_other_wave_tables() {
    frame expected(frame_bytes);
    for (const wave_case& c : other_wave_tables(wave_table))
        for (auto [x, y] : {std::pair<uint16_t, uint16_t>{320, 100}, {17, 190}, {65000, 300}}) {
            fill_height_field(expected.data(), c.wave.data(), x, y, 4321);
            compare_field(expected, c.wave.data(), x, y, 4321, c.what);
        }
}

// A wave table that changes between calls, at the same address.
void ring_field_when_the_wave_table_changes_between_calls() {
    std::vector<uint8_t> wave(wave_table, wave_table + 256);
    frame expected(frame_bytes);
    for (int change = 0; change < 4; change++) {
        if (change > 0)
            wave[(change * 71) & 255] ^= static_cast<uint8_t>(4 << change); // a height moves
        fill_height_field(expected.data(), wave.data(), 320, 100, 4321);
        compare_field(expected, wave.data(), 320, 100, 4321,
                      "wave table change " + std::to_string(change));
    }
}

void renderer_on_ring_fields_and_on_random_fields() {
    std::mt19937 random(99);
    const frame picture = picture_without_zeros(98);
    frame field(frame_bytes);
    fetch_counts covered;
    auto compare = [&](const std::string& what) {
        const fetch_counts counts = count_fetches(field.data());
        covered.rows_above += counts.rows_above;
        covered.past_the_end += counts.past_the_end;
        compare_frame(field.data(), picture.data(), row_offsets, what);
    };
    for (auto [x, y] : mouse_positions())
        for (int phase = 0; phase < 256; phase += 5) {
            fill_height_field(field.data(), wave_table, x, y, static_cast<uint16_t>(phase));
            compare("ring field, " + position(x, y, static_cast<uint16_t>(phase)));
        }
    // Random heights 0..63 reach the largest slopes, displaced rows from -62 to 261.
    for (int trial = 0; trial < 40; trial++) {
        for (uint8_t& height : field)
            height = static_cast<uint8_t>(random() % 64);
        compare("random field " + std::to_string(trial));
    }
    // Heights 0 and 63 only: every slope is 0 or +-63.
    for (int trial = 0; trial < 10; trial++) {
        for (uint8_t& height : field)
            height = random() % 2 ? 63 : 0;
        compare("field of extremes " + std::to_string(trial));
    }
    // Heights 0 and 128 only: every slope is 0 or -128 (128 - 0 kept to 8 bits too), the
    // least a slope can be, from which rows up to 127 read row 0.
    for (int trial = 0; trial < 10; trial++) {
        for (uint8_t& height : field)
            height = random() % 2 ? 128 : 0;
        compare("field of slopes -128 " + std::to_string(trial));
    }
    expect(covered.rows_above > 1000, "the fields displace many rows above the screen");
    expect(covered.past_the_end > 1000, "the fields fetch many sources past the picture");
}

void renderer_at_the_ends_of_the_picture() {
    const frame picture = picture_without_zeros(3);
    frame field(frame_bytes), plain(frame_bytes, 0xEE);
    for (const end_case& c : end_cases) {
        field_of(c, field);
        // The case is what it says: the plain loop fetches that source for that pixel.
        render_frame(plain.data(), field.data(), picture.data(), row_offsets);
        const uint8_t wanted = c.source < frame_bytes ? picture[c.source] : 0;
        expect(plain[c.y * frame_width + c.x] == wanted, std::string("plain, ") + c.what);
        compare_frame(field.data(), picture.data(), row_offsets, c.what);
    }
}

void renderer_on_other_row_tables() {
    std::mt19937 random(8);
    const frame picture = picture_without_zeros(18);
    frame field(frame_bytes);
    for (const row_case& c : row_cases) {
        uint16_t rows[320];
        std::copy(std::begin(row_offsets), std::end(row_offsets), rows);
        rows[c.row] = c.offset;
        for (uint8_t& height : field)
            height = static_cast<uint8_t>(random() % 64);
        compare_frame(field.data(), picture.data(), rows, c.what);
        fill_height_field(field.data(), wave_table, 320, 100, 777);
        compare_frame(field.data(), picture.data(), rows, std::string(c.what) + ", ring field");
    }
}

// The per-frame steps on the blocks, as the browser program runs them: its frame loops are
// the SIMD ones, linked in place of the plain ones.
frame block_memory[3] = {frame(frame_bytes), frame(frame_bytes), frame(frame_bytes)};

void frame_steps_use_the_blocks_tables_and_phase() {
    height_field_segment = 1;
    picture_block_segment = 2;
    block_memory[1] = picture_without_zeros(5);
    mouse_x = 500;
    mouse_y = 30;
    wave_phase = 20;
    build_height_field();
    expect(wave_phase == static_cast<uint16_t>(20 - 50), "the step lowers the phase by 50");
    frame field(frame_bytes), expected(frame_bytes, 0xEE);
    fill_height_field(field.data(), wave_table, 500, 30, wave_phase);
    expect(block_memory[0] == field, "build_height_field fills the field block");
    std::fill(block_memory[2].begin(), block_memory[2].end(), 0xEE);
    render_displaced(video_segment);
    render_frame(expected.data(), field.data(), block_memory[1].data(), row_offsets);
    expect(block_memory[2] == expected, "render_displaced draws into video memory");
}

} // namespace

uint8_t* segment_memory(uint16_t segment) {
    return block_memory[segment == video_segment ? 2 : segment - 1].data();
}

int main() {
    build_wave_table();
    build_row_offsets();
    const struct {
        const char* name;
        void (*run)();
    } suites[] = {
        {"ring field for every phase and many centres",
         ring_field_for_every_phase_and_many_centres},
        {"field and frame on every sweep", field_and_frame_on_every_sweep},
        {"ring field on other wave tables", ring_field_on_other_wave_tables},
        {"ring field when the wave table changes between calls",
         ring_field_when_the_wave_table_changes_between_calls},
        {"renderer on ring fields and on random fields",
         renderer_on_ring_fields_and_on_random_fields},
        {"renderer at the ends of the picture", renderer_at_the_ends_of_the_picture},
        {"renderer on other row tables", renderer_on_other_row_tables},
        {"frame steps use the blocks, tables and phase",
         frame_steps_use_the_blocks_tables_and_phase},
    };
    for (const auto& suite : suites) {
        const int before = failures;
        suite.run();
        printf("%s %s\n", failures == before ? "ok  " : "FAIL", suite.name);
    }
    printf("%d of %d comparisons failed\n", failures, checks);
    return failures == 0 ? 0 : 1;
}
