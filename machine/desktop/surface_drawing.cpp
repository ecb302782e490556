// The screen drawn on the processor: our own scaling straight into the window's pixels, with
// only the screen's area sent to the window system unless the bars need drawing too.
#include <SDL.h>

#include "effect/effect.h"
#include "machine/desktop/drawing.h"
#include "machine/desktop/scaler.h"

namespace {

struct Drawing {
    SDL_Surface* surface = nullptr; // the window's own pixels
    ScalePlan plan;
    bool whole_window_stale = true; // the bars too, not just the area
};

Drawing drawing;
uint32_t screen_pixels[frame_bytes]; // the screen in ARGB, before scaling

// The window's pixels, when they are 32-bit RGB as the scaling writes them.
SDL_Surface* rgb_window_surface(SDL_Window* window) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->format->BytesPerPixel != 4 || surface->format->Rmask != 0xFF0000u ||
        surface->format->Gmask != 0x00FF00u || surface->format->Bmask != 0x0000FFu)
        return nullptr;
    return surface;
}

} // namespace

namespace desktop::on_surface {

bool usable(SDL_Window* window) {
    return rgb_window_surface(window) != nullptr;
}

bool refresh(SDL_Window* window, int& width, int& height, std::string& why) {
    drawing.surface = rgb_window_surface(window);
    if (!drawing.surface) {
        why = std::string("the window's pixels are gone (") + SDL_GetError() + ")";
        return false;
    }
    width = drawing.surface->w;
    height = drawing.surface->h;
    return true;
}

void set_area(const ScreenArea& area) {
    drawing.plan = plan_scaling(area, upscale_factor(area, 0, 0));
    drawing.whole_window_stale = true;
}

void exposed() {
    drawing.whole_window_stale = true;
}

void draw(SDL_Window* window, const uint8_t* indices, const uint32_t* palette) {
    SDL_Surface* surface = drawing.surface;
    if (!surface)
        return;
    indices_to_pixels(indices, palette, screen_pixels, frame_bytes);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    if (drawing.whole_window_stale)
        SDL_FillRect(surface, nullptr, 0); // the bars
    scale_screen(screen_pixels, drawing.plan, static_cast<uint32_t*>(surface->pixels),
                 static_cast<size_t>(surface->pitch) / 4);
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    if (drawing.whole_window_stale) {
        SDL_UpdateWindowSurface(window);
        drawing.whole_window_stale = false;
    } else {
        const ScreenArea& at = drawing.plan.area;
        const SDL_Rect area{at.x, at.y, at.width, at.height};
        SDL_UpdateWindowSurfaceRects(window, &area, 1);
    }
}

void stop() {
    drawing = Drawing{};
}

} // namespace desktop::on_surface
