// Turning the screen's palette indices into the texture's pixels.
#pragma once
#include <cstddef>
#include <cstdint>

// out[i] = palette[indices[i]] for count pixels. palette holds 256 ready-made pixels in the
// texture's format (ARGB8888, alpha opaque).
void indices_to_rgb(const uint8_t* indices, const uint32_t* palette, uint32_t* out, size_t count);

// One DAC entry as an opaque ARGB8888 pixel: each component keeps its low 6 bits, as the
// VGA DAC does, and is widened to 8 bits as dac_level (machine/hosted/dac.h) does.
uint32_t dac_entry_to_argb(uint8_t red, uint8_t green, uint8_t blue);
