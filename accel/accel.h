// Faster versions of the effect's per-frame loops that give exactly the bytes of the plain
// ones in effect/ (fill_height_field, render_frame), and of the desktop's conversion of the
// screen to texture pixels (indices_to_rgb), for x86-64. The plain loops stay the reference
// and the path on every other processor. With them, the library of fast loops
// (ripple_fast_frames): its chosen_fill_height_field and chosen_render_frame (effect/effect.h)
// and fast_indices_to_rgb run the fastest level this CPU runs, or the one RIPPLE_CPU names.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>

// Each takes the arguments of its plain counterpart and writes the same bytes.
void fill_height_field_sse2(uint8_t* field, const uint8_t* wave, uint16_t mouse_x_units,
                            uint16_t mouse_y_units, uint16_t phase);
void fill_height_field_avx2(uint8_t* field, const uint8_t* wave, uint16_t mouse_x_units,
                            uint16_t mouse_y_units, uint16_t phase);
void render_frame_sse2(uint8_t* destination, const uint8_t* field, const uint8_t* picture,
                       const uint16_t* rows);
void render_frame_avx2(uint8_t* destination, const uint8_t* field, const uint8_t* picture,
                       const uint16_t* rows);
void indices_to_rgb_sse2(const uint8_t* indices, const uint32_t* palette, uint32_t* out,
                         size_t count);
void indices_to_rgb_avx2(const uint8_t* indices, const uint32_t* palette, uint32_t* out,
                         size_t count);

// The instruction sets the loops come in, slowest first.
enum class cpu_level { plain, sse2, avx2 };
constexpr cpu_level cpu_levels[] = {cpu_level::plain, cpu_level::sse2, cpu_level::avx2};

// The name RIPPLE_CPU gives a level: plain, sse2 or avx2.
const char* cpu_level_name(cpu_level level);
// Whether this CPU and the operating system run the loops of that level.
bool cpu_runs(cpu_level level);

// The loops of one level.
struct cpu_loops {
    void (*fill)(uint8_t* field, const uint8_t* wave, uint16_t mouse_x_units,
                 uint16_t mouse_y_units, uint16_t phase);
    void (*render)(uint8_t* destination, const uint8_t* field, const uint8_t* picture,
                   const uint16_t* rows);
    void (*rgb)(const uint8_t* indices, const uint32_t* palette, uint32_t* out, size_t count);
};
cpu_loops loops_of(cpu_level level);

// What a value of RIPPLE_CPU selects: the level it names, if this CPU runs it. With no value
// (or an empty one) the fastest level this CPU runs; with any other value that one too, and a
// line saying why the value was not taken.
struct cpu_choice {
    cpu_level level;
    std::string complaint; // empty when the value was taken or there was none
};
cpu_choice choose_cpu_level(const char* requested);

// The level the library of fast loops runs, chosen from RIPPLE_CPU at its first use, which
// writes the complaint, if there is one, on stderr.
cpu_level chosen_cpu_level();

// The desktop's conversion on the chosen level.
void fast_indices_to_rgb(const uint8_t* indices, const uint32_t* palette, uint32_t* out,
                         size_t count);
