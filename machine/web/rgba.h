// The screen as the canvas takes it: each of the 64,000 palette indices as its RGBA word.
#pragma once
#include <stdint.h>

#include "effect/effect.h"

inline void indices_to_rgba(const uint8_t* indices, const uint32_t* dac_rgba, uint32_t* rgba) {
    for (int i = 0; i < frame_bytes; i++)
        rgba[i] = dac_rgba[indices[i]];
}
