/*
 * Picks one set of loops per process and sends the effect's and the desktop's calls to it through
 * function pointers. A call to one of the three forwarding functions at the end reaches a cached
 * copy of the loops, whose first use settles the level from the environment. That level indexes a
 * single table, which also supplies the names that requests are matched against. Later calls skip
 * the choice, so all three loops come from the same level.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "accel/accel.h"
#include "effect/effect.h"

namespace {

// The plain conversion. The desktop's own (machine/desktop/rgb.cpp) lives with the desktop
// target, which this library does not link.
void plain_indices_to_rgb(const uint8_t* indices, const uint32_t* palette, uint32_t* out,
                          size_t count) {
    // The palette needs an entry for every index value that occurs, up to 255; nothing is checked
    // here.
    for (size_t i = 0; i < count; i++)
        out[i] = palette[indices[i]];
}

struct level_entry {
    const char* name;
    cpu_loops loops;
};

// In the order of cpu_level.
const level_entry levels[] = {
    {"plain", {fill_height_field, render_frame, plain_indices_to_rgb}},
    {"sse2", {fill_height_field_sse2, render_frame_sse2, indices_to_rgb_sse2}},
    {"avx2", {fill_height_field_avx2, render_frame_avx2, indices_to_rgb_avx2}},
};

// The enumerator's value is the row number, with no range check, so a new level needs its row at
// the same position in the table.
const level_entry& entry_of(cpu_level level) {
    return levels[static_cast<int>(level)];
}

// Stops at sse2, so plain runs only when asked for by name.
cpu_level fastest_level() {
    return cpu_runs(cpu_level::avx2) ? cpu_level::avx2 : cpu_level::sse2;
}

// The static is initialised once, even if several threads arrive together.
const cpu_loops& chosen_loops() {
    static const cpu_loops loops = loops_of(chosen_cpu_level());
    return loops;
}

} // namespace

const char* cpu_level_name(cpu_level level) {
    return entry_of(level).name;
}

bool cpu_runs(cpu_level level) {
    // Every x86-64 processor has SSE2. libgcc's check for AVX2 includes the operating system's
    // support for the wide registers; the AVX2 versions use BMI1 too, which every AVX2
    // processor so far has.
    if (level == cpu_level::avx2)
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
    return true;
}

// Does not ask cpu_runs: calling the loops of a level this CPU lacks would hit an illegal
// instruction.
cpu_loops loops_of(cpu_level level) {
    return entry_of(level).loops;
}

// On a CPU with AVX2, "avx" matches no name and gives avx2 with "RIPPLE_CPU=avx: not plain, sse2
// or avx2; running avx2".
cpu_choice choose_cpu_level(const char* requested) {
    const cpu_level fastest = fastest_level();
    // The null test must come first, as the second test reads the string.
    if (requested == nullptr || *requested == '\0')
        return {fastest, {}};
    const std::string running = std::string("; running ") + cpu_level_name(fastest);
    for (cpu_level level : cpu_levels)
        if (strcmp(requested, cpu_level_name(level)) == 0) {
            if (cpu_runs(level))
                return {level, {}};
            return {fastest, "RIPPLE_CPU=" + std::string(requested) +
                                 ": this processor cannot run it" + running};
        }
    return {fastest,
            "RIPPLE_CPU=" + std::string(requested) + ": not plain, sse2 or avx2" + running};
}

// The lambda runs once, as the static's initialiser, so a complaint is printed at most once and
// later changes to the variable have no effect.
cpu_level chosen_cpu_level() {
    static const cpu_level chosen = [] {
        const cpu_choice choice = choose_cpu_level(getenv("RIPPLE_CPU"));
        if (!choice.complaint.empty())
            fprintf(stderr, "%s\n", choice.complaint.c_str());
        return choice.level;
    }();
    return chosen;
}

void chosen_fill_height_field(uint8_t* field, const uint8_t* wave, uint16_t mouse_x_units,
                              uint16_t mouse_y_units, uint16_t phase) {
    chosen_loops().fill(field, wave, mouse_x_units, mouse_y_units, phase);
}

void chosen_render_frame(uint8_t* destination, const uint8_t* field, const uint8_t* picture,
                         const uint16_t* rows) {
    chosen_loops().render(destination, field, picture, rows);
}

void fast_indices_to_rgb(const uint8_t* indices, const uint32_t* palette, uint32_t* out,
                         size_t count) {
    chosen_loops().rgb(indices, palette, out, count);
}
