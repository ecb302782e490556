// Whether the display the video driver reached can have a GPU behind it, asked before
// anything loads an OpenGL driver: on a virtual X server that driver only rasterises on the
// processor, after taking a tenth of a second, tens of threads and tens of megabytes.
#pragma once

namespace desktop {

// False only where that is known: an X server offering none of the extensions a direct
// renderer uses (DRI3, DRI2, the proprietary NV-GLX). True on any other driver.
bool display_may_have_gpu();

} // namespace desktop
