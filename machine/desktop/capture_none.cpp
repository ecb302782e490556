// A build without the PNG and GIF writers: saving is refused with a line on standard error.
#include <cstdio>

#include "machine/desktop/capture.h"

namespace desktop {

void save_still() {
    std::fprintf(stderr, "ripple: this build cannot save the screen (no PNG writer)\n");
}

void record_loop() {
    std::fprintf(stderr, "ripple: this build cannot record a loop (no GIF writer)\n");
}

void frame_shown(const uint8_t*, const uint8_t*) {}

void end_capture() {}

} // namespace desktop
