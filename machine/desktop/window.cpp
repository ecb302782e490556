// The desktop window that shows the screen: choosing how to draw, the layout in the window,
// presenting, full screen and back.
#include <SDL.h>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/program.h"
#include "effect/effect.h"
#include "machine/desktop/desktop.h"
#include "machine/desktop/rgb.h"
#include "machine/desktop/scaler.h"
#include "machine/machine.h"
#ifdef RIPPLE_HAVE_ACCEL
#include "accel/accel.h"
#endif

namespace {

constexpr int screen_width = 320;
constexpr int screen_height = 200;
// Presents that run past the retrace they were meant for before vsync is turned off: a
// display slower than 70 Hz would otherwise hold the rings back to its own rate.
constexpr int vsync_overshoots_allowed = 4;

struct Display {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* screen = nullptr;   // 320 x 200 streaming, drawn with nearest filtering
    SDL_Texture* upscaled = nullptr; // whole multiple of the screen, drawn with linear filtering
    int factor = 0;
    bool render_targets = false;
    int max_texture_width = 0;
    int max_texture_height = 0;
    int window_width = 1;
    int window_height = 1;
    int output_width = 1;
    int output_height = 1;
    ScreenArea area{0, 0, 1, 1};
    int desktop_width = 640;
    int desktop_height = 480;
    bool full_screen = true;
    bool minimised = false;
    bool vsync = false;
    int vsync_overshoots = 0;
    // Without an accelerated renderer: our own scaling straight into the window's pixels.
    SDL_Surface* surface = nullptr;
    bool on_surface = false;
    bool whole_surface_changed = false; // the bars too, not just the area
    ScalePlan plan;
};

Display display;
uint32_t screen_pixels[frame_bytes]; // the screen in ARGB, for drawing on the processor

[[noreturn]] void no_display(const char* step) {
    if (step)
        std::fprintf(stderr, "ripple: cannot open a display (%s: %s)\n", step, SDL_GetError());
    else
        std::fprintf(stderr, "ripple: cannot open a display (%s)\n", SDL_GetError());
    desktop::close_display();
    release_blocks();
    dos_exit(10);
}

void make_upscaled_texture() {
    const int factor =
        upscale_factor(display.area, display.max_texture_width, display.max_texture_height);
    if (display.upscaled && factor == display.factor)
        return;
    if (display.upscaled)
        SDL_DestroyTexture(display.upscaled);
    display.upscaled =
        SDL_CreateTexture(display.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                          screen_width * factor, screen_height * factor);
    // Without it the screen texture is drawn straight to the area, still with nearest
    // filtering: less even, but the picture stays.
    if (display.upscaled)
        SDL_SetTextureScaleMode(display.upscaled, SDL_ScaleModeLinear);
    display.factor = factor;
}

// The window's own pixels, when they are 32-bit RGB as our scaling writes them.
SDL_Surface* rgb_window_surface() {
    SDL_Surface* surface = SDL_GetWindowSurface(display.window);
    if (!surface || surface->format->BytesPerPixel != 4 || surface->format->Rmask != 0xFF0000u ||
        surface->format->Gmask != 0x00FF00u || surface->format->Bmask != 0x0000FFu)
        return nullptr;
    return surface;
}

void update_surface_layout() {
    display.surface = rgb_window_surface();
    if (!display.surface) {
        std::fprintf(stderr, "ripple: the window's pixels are gone (%s)\n", SDL_GetError());
        desktop::close_display();
        release_blocks();
        dos_exit(10);
    }
    display.output_width = display.surface->w;
    display.output_height = display.surface->h;
    display.area = screen_area(display.output_width, display.output_height);
    display.plan = plan_scaling(display.area, upscale_factor(display.area, 0, 0));
    SDL_FillRect(display.surface, nullptr, 0); // the bars
    display.whole_surface_changed = true;
    desktop::mark_screen_changed();
}

void update_layout() {
    SDL_GetWindowSize(display.window, &display.window_width, &display.window_height);
    if (display.on_surface) {
        update_surface_layout();
        return;
    }
    if (SDL_GetRendererOutputSize(display.renderer, &display.output_width,
                                  &display.output_height) != 0) {
        display.output_width = display.window_width;
        display.output_height = display.window_height;
    }
    display.area = screen_area(display.output_width, display.output_height);
    if (display.render_targets)
        make_upscaled_texture();
    desktop::mark_screen_changed();
}

bool make_screen_texture() {
    display.screen = SDL_CreateTexture(display.renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, screen_width, screen_height);
    if (!display.screen)
        return false;
    SDL_SetTextureScaleMode(display.screen, SDL_ScaleModeNearest);
    return true;
}

// The fastest conversion this build has; every one gives the same pixels.
void to_pixels(const uint8_t* indices, uint32_t* out, size_t count) {
#ifdef RIPPLE_HAVE_ACCEL
    fast_indices_to_rgb(indices, desktop::screen_palette(), out, count);
#else
    indices_to_rgb(indices, desktop::screen_palette(), out, count);
#endif
}

void fill_screen_texture() {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(display.screen, nullptr, &pixels, &pitch) != 0)
        return;
    if (pitch == screen_width * 4) {
        to_pixels(desktop::screen_indices(), static_cast<uint32_t*>(pixels), frame_bytes);
    } else {
        for (int y = 0; y < screen_height; y++)
            to_pixels(desktop::screen_indices() + y * screen_width,
                      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch),
                      screen_width);
    }
    SDL_UnlockTexture(display.screen);
}

void present_on_surface() {
    to_pixels(desktop::screen_indices(), screen_pixels, frame_bytes);
    SDL_Surface* surface = display.surface;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    scale_screen(screen_pixels, display.plan, static_cast<uint32_t*>(surface->pixels),
                 static_cast<size_t>(surface->pitch) / 4);
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    if (display.whole_surface_changed) {
        SDL_UpdateWindowSurface(display.window);
        display.whole_surface_changed = false;
    } else {
        const SDL_Rect area{display.area.x, display.area.y, display.area.width,
                            display.area.height};
        SDL_UpdateWindowSurfaceRects(display.window, &area, 1);
    }
}

void present() {
    if (display.on_surface) {
        present_on_surface();
        return;
    }
    fill_screen_texture();
    SDL_Texture* source = display.screen;
    if (display.upscaled && SDL_SetRenderTarget(display.renderer, display.upscaled) == 0) {
        SDL_RenderCopy(display.renderer, display.screen, nullptr, nullptr);
        SDL_SetRenderTarget(display.renderer, nullptr);
        source = display.upscaled;
    }
    SDL_SetRenderDrawColor(display.renderer, 0, 0, 0, 255);
    SDL_RenderClear(display.renderer);
    const SDL_Rect area{display.area.x, display.area.y, display.area.width, display.area.height};
    SDL_RenderCopy(display.renderer, source, nullptr, &area);
    SDL_RenderPresent(display.renderer);
}

// An OpenGL renderer whose driver rasterises on the processor (as on a virtual X server) is
// accelerated in name only, and costs several times what the plain software renderer does.
bool renders_on_the_processor(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get_string)
        return false;
    const unsigned int gl_renderer = 0x1F01; // GL_RENDERER
    const char* name = reinterpret_cast<const char*>(get_string(gl_renderer));
    if (!name)
        return false;
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (std::strstr(name, software))
            return true;
    return false;
}

// Some video drivers show nothing: taking one of those for a display would run the demo
// unseen. Unless the user names a driver, only those that reach a screen are tried; a
// Wayland connection cannot be made without a runtime folder or an absolute socket path
// (and trying prints a complaint of its own).
bool start_video() {
    if (SDL_getenv("SDL_VIDEODRIVER"))
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    const char* wayland_display = SDL_getenv("WAYLAND_DISPLAY");
    const bool wayland_reachable =
        SDL_getenv("XDG_RUNTIME_DIR") || (wayland_display && wayland_display[0] == '/');
    static char errors[512];
    errors[0] = '\0';
    for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
        const char* driver = SDL_GetVideoDriver(i);
        if (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy") ||
            !std::strcmp(driver, "evdev") ||
            (!std::strcmp(driver, "wayland") && !wayland_reachable))
            continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            return true;
        const size_t used = std::strlen(errors);
        const char* x_display = SDL_getenv("DISPLAY");
        char where[160] = "";
        if (!std::strcmp(driver, "x11"))
            std::snprintf(where, sizeof where,
                          x_display ? " (DISPLAY=%s)" : " (DISPLAY is not set)", x_display);
        std::snprintf(errors + used, sizeof errors - used, "%s%s%s", used ? "; " : "",
                      SDL_GetError(), where);
    }
    SDL_SetError("%s", errors[0] ? errors : "no video driver that reaches a screen");
    return false;
}

} // namespace

namespace desktop {

bool display_open() {
    return display.window != nullptr;
}

void open_window() {
    desktop::install_stop_signals();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // the stop signals are ours
    if (!start_video())
        no_display(nullptr);
    SDL_DisplayMode desktop_mode;
    if (SDL_GetDesktopDisplayMode(0, &desktop_mode) != 0)
        no_display("SDL_GetDesktopDisplayMode");
    display = Display{};
    display.desktop_width = desktop_mode.w;
    display.desktop_height = desktop_mode.h;
    // Created at the desktop's size, so that it covers the screen even with no window
    // manager to obey the full-screen request.
    // Made ready for OpenGL from the start where it can be, since an OpenGL renderer would
    // otherwise destroy the window and make a new one.
    const Uint32 flags = SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALLOW_HIGHDPI;
    display.window = SDL_CreateWindow("ripple", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      desktop_mode.w, desktop_mode.h, flags | SDL_WINDOW_OPENGL);
    if (!display.window)
        display.window = SDL_CreateWindow("ripple", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          desktop_mode.w, desktop_mode.h, flags);
    if (!display.window)
        no_display("SDL_CreateWindow");
    int pointer_x, pointer_y, window_x, window_y;
    SDL_GetGlobalMouseState(&pointer_x, &pointer_y);
    SDL_GetWindowPosition(display.window, &window_x, &window_y);
    desktop::note_pointer_start(pointer_x - window_x, pointer_y - window_y);

    const bool want_vsync = desktop_mode.refresh_rate > 0;
    display.renderer =
        SDL_CreateRenderer(display.window, -1,
                           SDL_RENDERER_ACCELERATED | (want_vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
    if (display.renderer && renders_on_the_processor(display.renderer)) {
        SDL_DestroyRenderer(display.renderer);
        display.renderer = nullptr;
    }
    if (!display.renderer) {
        // Straight to the window system's own buffer: a texture in between would be drawn
        // by the same software rasteriser again.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (rgb_window_surface()) {
            display.on_surface = true;
            SDL_ShowCursor(SDL_DISABLE);
            update_layout();
            return;
        }
        display.renderer = SDL_CreateRenderer(display.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!display.renderer)
        no_display("SDL_CreateRenderer");
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(display.renderer, &info) != 0)
        no_display("SDL_GetRendererInfo");
    display.vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    if (display.vsync && (info.flags & SDL_RENDERER_SOFTWARE)) {
        SDL_RenderSetVSync(display.renderer, 0);
        display.vsync = false;
    }
    display.render_targets = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    display.max_texture_width = info.max_texture_width;
    display.max_texture_height = info.max_texture_height;
    if (!make_screen_texture())
        no_display("SDL_CreateTexture");
    SDL_ShowCursor(SDL_DISABLE);
    update_layout();
}

bool present_screen() {
    if (!display.window || display.minimised ||
        (SDL_GetWindowFlags(display.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)))
        return false;
    present();
    return true;
}

void present_ran_late() {
    if (display.vsync && ++display.vsync_overshoots >= vsync_overshoots_allowed) {
        SDL_RenderSetVSync(display.renderer, 0);
        display.vsync = false;
    }
}

void on_window_event(const SDL_WindowEvent& event) {
    if (!display.window)
        return;
    switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        update_layout();
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        display.minimised = true;
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
        display.minimised = false;
        mark_screen_changed();
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        mark_screen_changed();
        display.whole_surface_changed = true;
        break;
    default:
        break;
    }
}

void on_render_reset(bool device_lost) {
    if (!display.window || display.on_surface)
        return;
    if (device_lost) { // every texture is gone
        if (display.upscaled)
            SDL_DestroyTexture(display.upscaled);
        display.upscaled = nullptr;
        if (display.screen)
            SDL_DestroyTexture(display.screen);
        display.screen = nullptr;
        if (!make_screen_texture()) {
            std::fprintf(stderr, "ripple: the display was lost (%s)\n", SDL_GetError());
            close_display();
            release_blocks();
            dos_exit(10);
        }
    }
    update_layout();
}

void toggle_full_screen() {
    if (!display.window)
        return;
    if (display.full_screen) {
        // A window of a whole multiple of 320 x 240 that takes about half the desktop.
        int factor = 1;
        while (320 * (factor + 1) <= display.desktop_width * 3 / 4 &&
               240 * (factor + 1) <= display.desktop_height * 3 / 4)
            factor++;
        SDL_SetWindowFullscreen(display.window, 0);
        SDL_SetWindowResizable(display.window, SDL_TRUE);
        SDL_SetWindowSize(display.window, 320 * factor, 240 * factor);
        SDL_SetWindowPosition(display.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        display.full_screen = false;
    } else {
        // Cover the display first: with no window manager the request alone does nothing.
        SDL_Rect bounds;
        const int index = SDL_GetWindowDisplayIndex(display.window);
        if (index >= 0 && SDL_GetDisplayBounds(index, &bounds) == 0) {
            SDL_SetWindowPosition(display.window, bounds.x, bounds.y);
            SDL_SetWindowSize(display.window, bounds.w, bounds.h);
        }
        SDL_SetWindowFullscreen(display.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        display.full_screen = true;
    }
    update_layout();
}

MouseUnits pointer_units(int x, int y) {
    const double scale_x = static_cast<double>(display.output_width) / display.window_width;
    const double scale_y = static_cast<double>(display.output_height) / display.window_height;
    return mouse_units((x + 0.5) * scale_x, (y + 0.5) * scale_y, display.area);
}

void close_display() {
    if (display.upscaled)
        SDL_DestroyTexture(display.upscaled);
    if (display.screen)
        SDL_DestroyTexture(display.screen);
    if (display.renderer)
        SDL_DestroyRenderer(display.renderer);
    if (display.window)
        SDL_DestroyWindow(display.window);
    display = Display{};
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

} // namespace desktop
