// Colours as the tool tests compare them: the 8-bit colour a picture file shows at a screen
// pixel, and how far apart two colours are.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "machine/hosted/dac.h"

struct Colour {
    int r, g, b;
};

inline const Colour red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};

// The 8-bit colour the picture file shows at a screen pixel.
inline Colour shown(const std::vector<uint8_t>& picture, int x, int y) {
    const uint8_t* c = &picture[64000 + picture[y * 320 + x] * 3];
    return {dac_level(c[0]), dac_level(c[1]), dac_level(c[2])};
}

// The largest difference of the three channels.
inline int distance(Colour a, Colour b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}
