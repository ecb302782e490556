// The window's two ways of drawing the screen. window.cpp picks one as it opens and keeps the
// layout both draw in; each draws a whole frame from the screen's indices and the DAC.
#pragma once
#include <SDL.h>
#include <cstddef>
#include <cstdint>
#include <string>

#include "machine/desktop/layout.h"
#include "machine/desktop/rgb.h"
#ifdef RIPPLE_HAVE_ACCEL
#include "accel/accel.h"
#endif

namespace desktop {

// The fastest conversion of indices to ARGB pixels this build has; all give the same pixels.
inline void indices_to_pixels(const uint8_t* indices, const uint32_t* palette, uint32_t* out,
                              size_t count) {
#ifdef RIPPLE_HAVE_ACCEL
    fast_indices_to_rgb(indices, palette, out, count);
#else
    indices_to_rgb(indices, palette, out, count);
#endif
}

// With a renderer, on the GPU where there is one (texture_drawing.cpp): the screen goes into
// a 320 x 200 streaming texture, is widened by a whole factor (nearest) into a target
// texture, and that is filtered linearly to the area.
namespace on_renderer {
// Takes the renderer over. False, with the reason in why, when it cannot draw.
bool start(SDL_Renderer* renderer, std::string& why);
// The renderer's output size, or the window's where it gives none.
void output_size(SDL_Window* window, int& width, int& height);
// The area the next frames go to.
void set_area(const ScreenArea& area);
// The renderer's target textures, or with device_lost all of its textures, were lost; they
// are made again before the next frame.
void reset(bool device_lost);
// Draws a frame and presents it. False, with the reason in why, when the display is lost.
bool draw(const uint8_t* indices, const uint32_t* palette, std::string& why);
// The last present ended after its retrace: after a few such, vsync is turned off.
void ran_late();
void stop();
} // namespace on_renderer

// Without one, on the processor (surface_drawing.cpp): our own scaling of the screen straight
// into the window's pixels.
namespace on_surface {
// Whether the window's pixels are 32-bit RGB, as the scaling writes them.
bool usable(SDL_Window* window);
// The window's pixels again, after the window changed size; their size into width and
// height. False, with the reason in why, when they are gone.
bool refresh(SDL_Window* window, int& width, int& height, std::string& why);
// The area the next frames go to; the bars around it are drawn with the next frame.
void set_area(const ScreenArea& area);
// All of the window is drawn again with the next frame, bars too.
void exposed();
void draw(SDL_Window* window, const uint8_t* indices, const uint32_t* palette);
void stop();
} // namespace on_surface

} // namespace desktop
