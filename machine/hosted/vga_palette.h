// The palette the VGA BIOS loads when it sets mode 13h.
#pragma once
#include <cstdint>

// 256 entries of red, green, blue, each a DAC value 0..63.
void standard_vga_palette(uint8_t out[768]);
