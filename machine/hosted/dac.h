// The VGA DAC's colour values as a display shows them.
#pragma once
#include <cstdint>

// A DAC value as an 8-bit level. The DAC keeps the low 6 bits; repeating their top two bits
// below them spreads 0..63 over 0..255, so that 63 is full brightness.
constexpr uint8_t dac_level(uint8_t value) {
    const unsigned six = value & 0x3Fu;
    return static_cast<uint8_t>(six << 2 | six >> 4);
}
