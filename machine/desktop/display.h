// The emulated mode 13h screen (display.cpp), as the desktop's DOS memory reaches it.
#pragma once
#include <cstdint>

namespace desktop {

// The 65,536 bytes behind segment A000h.
uint8_t* video_memory();

} // namespace desktop
