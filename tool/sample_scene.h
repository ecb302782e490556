// The bundled picture's scene: a small ray-traced world drawn for a 4:3 display.
#pragma once
#include <cstdint>
#include <vector>

// 320 x 200 x 4 bytes (RGBA, opaque), each pixel the average of a grid of samples.
std::vector<uint8_t> draw_sample_scene();
