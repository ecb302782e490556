// The emulated mode 13h screen (display.cpp), as the desktop's DOS memory reaches it.
#pragma once
#include <cstdint>

namespace desktop {

// The 65,536 bytes behind segment A000h.
uint8_t* video_memory();
// Loads the DAC from palette_buffer, as upload_palette() does, once the frame being drawn is
// on the screen: the frame after it is the first drawn with the new palette.
void upload_palette_after_this_frame();

} // namespace desktop
