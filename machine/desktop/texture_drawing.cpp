// The screen drawn by a renderer: a streaming texture of the screen, widened by a whole
// factor into a target texture, filtered linearly to the area; vsync while it keeps up.
#include <SDL.h>

#include "effect/effect.h"
#include "machine/desktop/drawing.h"

namespace {

// Presents that run past the retrace they were meant for before vsync is turned off: a
// display slower than 70 Hz would otherwise hold the rings back to its own rate.
constexpr int vsync_overshoots_allowed = 4;

struct Drawing {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* screen = nullptr;   // 320 x 200 streaming, drawn with nearest filtering
    SDL_Texture* upscaled = nullptr; // whole multiple of the screen, drawn with linear filtering
    int factor = 0;
    bool upscaled_stale = true; // made again before the next frame
    bool render_targets = false;
    int max_texture_width = 0;
    int max_texture_height = 0;
    bool vsync = false;
    int vsync_overshoots = 0;
    ScreenArea area{0, 0, 1, 1};
};

Drawing drawing;

bool make_screen_texture() {
    drawing.screen = SDL_CreateTexture(drawing.renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, frame_width, frame_height);
    if (!drawing.screen)
        return false;
    SDL_SetTextureScaleMode(drawing.screen, SDL_ScaleModeNearest);
    return true;
}

void make_upscaled_texture() {
    drawing.upscaled_stale = false;
    if (!drawing.render_targets)
        return;
    const int factor =
        upscale_factor(drawing.area, drawing.max_texture_width, drawing.max_texture_height);
    if (drawing.upscaled && factor == drawing.factor)
        return;
    if (drawing.upscaled)
        SDL_DestroyTexture(drawing.upscaled);
    drawing.upscaled =
        SDL_CreateTexture(drawing.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                          frame_width * factor, frame_height * factor);
    // Without it the screen texture is drawn straight to the area, still with nearest
    // filtering: less even, but the picture stays.
    if (drawing.upscaled)
        SDL_SetTextureScaleMode(drawing.upscaled, SDL_ScaleModeLinear);
    drawing.factor = factor;
}

void fill_screen_texture(const uint8_t* indices, const uint32_t* palette) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(drawing.screen, nullptr, &pixels, &pitch) != 0)
        return;
    if (pitch == frame_width * 4) {
        desktop::indices_to_pixels(indices, palette, static_cast<uint32_t*>(pixels), frame_bytes);
    } else {
        for (int y = 0; y < frame_height; y++)
            desktop::indices_to_pixels(
                indices + y * frame_width, palette,
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch),
                frame_width);
    }
    SDL_UnlockTexture(drawing.screen);
}

void destroy_textures() {
    if (drawing.upscaled)
        SDL_DestroyTexture(drawing.upscaled);
    drawing.upscaled = nullptr;
    if (drawing.screen)
        SDL_DestroyTexture(drawing.screen);
    drawing.screen = nullptr;
}

} // namespace

namespace desktop::on_renderer {

bool start(SDL_Renderer* renderer, std::string& why) {
    drawing = Drawing{};
    drawing.renderer = renderer;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) {
        why = std::string("SDL_GetRendererInfo: ") + SDL_GetError();
        return false;
    }
    drawing.vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    if (drawing.vsync && (info.flags & SDL_RENDERER_SOFTWARE)) {
        SDL_RenderSetVSync(renderer, 0);
        drawing.vsync = false;
    }
    drawing.render_targets = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    drawing.max_texture_width = info.max_texture_width;
    drawing.max_texture_height = info.max_texture_height;
    if (!make_screen_texture()) {
        why = std::string("SDL_CreateTexture: ") + SDL_GetError();
        return false;
    }
    return true;
}

void output_size(SDL_Window* window, int& width, int& height) {
    if (SDL_GetRendererOutputSize(drawing.renderer, &width, &height) != 0)
        SDL_GetWindowSize(window, &width, &height);
}

void set_area(const ScreenArea& area) {
    drawing.area = area;
    drawing.upscaled_stale = true;
}

void reset(bool device_lost) {
    if (device_lost)
        destroy_textures();
    drawing.upscaled_stale = true;
}

bool draw(const uint8_t* indices, const uint32_t* palette, std::string& why) {
    if (!drawing.screen && !make_screen_texture()) {
        why = std::string("the display was lost (") + SDL_GetError() + ")";
        return false;
    }
    if (drawing.upscaled_stale)
        make_upscaled_texture();
    fill_screen_texture(indices, palette);
    SDL_Renderer* renderer = drawing.renderer;
    SDL_Texture* source = drawing.screen;
    if (drawing.upscaled && SDL_SetRenderTarget(renderer, drawing.upscaled) == 0) {
        SDL_RenderCopy(renderer, drawing.screen, nullptr, nullptr);
        SDL_SetRenderTarget(renderer, nullptr);
        source = drawing.upscaled;
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const SDL_Rect area{drawing.area.x, drawing.area.y, drawing.area.width, drawing.area.height};
    SDL_RenderCopy(renderer, source, nullptr, &area);
    SDL_RenderPresent(renderer);
    return true;
}

void ran_late() {
    if (drawing.vsync && ++drawing.vsync_overshoots >= vsync_overshoots_allowed) {
        SDL_RenderSetVSync(drawing.renderer, 0);
        drawing.vsync = false;
    }
}

void stop() {
    destroy_textures();
    if (drawing.renderer)
        SDL_DestroyRenderer(drawing.renderer);
    drawing = Drawing{};
}

} // namespace desktop::on_renderer
