// 320 x 200 true-colour pixels to a picture file: 256 colours of 6-bit DAC values.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// rgba: 320 x 200 x 4 bytes. Pixels where keep_index_0 is set (may be null) get index 0,
// the darkest colour of the palette, whatever the dithering does around them. The palette
// is ordered from dark to light; entries the picture needs no colour for are black.
// picture_file receives the 64,768 bytes. False with error set on a quantiser failure.
bool quantise_picture(const uint8_t* rgba, bool dither, const std::vector<bool>* keep_index_0,
                      std::vector<uint8_t>& picture_file, std::string& error);
