// Saving what the screen shows: F12 a still (PNG), Shift+F12 a loop (animated GIF) of the
// next 256 frames, one whole period of the rings under a still pointer. Asked for by
// input.cpp, fed every frame shown by display.cpp; the files are written by a thread of their
// own, so that the frame loop never waits for the disk. Builds without the PNG and GIF
// writers (capture_none.cpp) say so on standard error instead.
#pragma once
#include <cstdint>

namespace desktop {

void save_still();
void record_loop();
// A frame as shown: 64,000 palette indices and the 768 DAC values they were shown with.
void frame_shown(const uint8_t* indices, const uint8_t* dac_values);
// Before the process ends: the stills asked for are written, a loop not yet complete is
// dropped with its temporary file.
void end_capture();

} // namespace desktop
