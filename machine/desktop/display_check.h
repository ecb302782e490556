// What the display the video driver reached can do, asked before the window is made: on a
// virtual X server an OpenGL driver only rasterises on the processor, after taking a tenth
// of a second, tens of threads and tens of megabytes; and with no window manager a
// full-screen request is answered by nobody, which SDL waits a tenth of a second for.
#pragma once

namespace desktop {

struct DisplayTraits {
    // False only where that is known: an X server offering none of the extensions a direct
    // renderer uses (DRI3, DRI2, the proprietary NV-GLX).
    bool may_have_gpu = true;
    // False only on an X server with no window manager announcing itself (EWMH).
    bool has_window_manager = true;
};

// True for both on any driver but X, or where the X server cannot be asked.
DisplayTraits display_traits();

} // namespace desktop
