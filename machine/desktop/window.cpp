// The desktop window: opening it on a display, choosing how to draw in it, its layout, full
// screen and back, and handing each frame to the way it draws.
#include "machine/desktop/window.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "machine/desktop/display_check.h"
#include "machine/desktop/drawing.h"
#include "machine/desktop/system.h"

namespace {

struct Window {
    SDL_Window* sdl = nullptr;
    bool on_surface = false; // drawn on the processor, not by a renderer
    int width = 1;           // in window coordinates
    int height = 1;
    int output_width = 1; // in pixels
    int output_height = 1;
    ScreenArea area{0, 0, 1, 1};
    int desktop_width = 640;
    int desktop_height = 480;
    bool full_screen = true;
    bool minimised = false;
    desktop::PointerStart pointer_start;
    std::string lost; // why the display is lost, found while the layout was made; else empty
};

Window window;

// Sizes and area after the window changed; what that leaves to draw, the next frame draws.
void update_layout() {
    SDL_GetWindowSize(window.sdl, &window.width, &window.height);
    if (window.on_surface) {
        if (!desktop::on_surface::refresh(window.sdl, window.output_width, window.output_height,
                                          window.lost))
            return;
    } else {
        desktop::on_renderer::output_size(window.sdl, window.output_width, window.output_height);
    }
    window.area = screen_area(window.output_width, window.output_height);
    if (window.on_surface)
        desktop::on_surface::set_area(window.area);
    else
        desktop::on_renderer::set_area(window.area);
}

bool cannot_open(std::string& why, const char* step) {
    why = std::string("cannot open a display (") + step + ": " + SDL_GetError() + ")";
    return false;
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

// How to draw: a renderer on the GPU where there may be one; else straight into the window
// system's own buffer, as a texture in between would be drawn by the same software
// rasteriser again; else SDL's software renderer. False, with why set, when none works.
bool choose_drawing(bool may_have_gpu, bool want_vsync, std::string& why) {
    SDL_Renderer* renderer =
        may_have_gpu ? SDL_CreateRenderer(window.sdl, -1,
                                          SDL_RENDERER_ACCELERATED |
                                              (want_vsync ? SDL_RENDERER_PRESENTVSYNC : 0))
                     : nullptr;
    if (renderer && renders_on_the_processor(renderer)) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (!renderer) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (desktop::on_surface::usable(window.sdl)) {
            window.on_surface = true;
            return true;
        }
        renderer = SDL_CreateRenderer(window.sdl, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer)
        return cannot_open(why, "SDL_CreateRenderer");
    if (!desktop::on_renderer::start(renderer, why)) {
        desktop::on_renderer::stop();
        why = "cannot open a display (" + why + ")";
        return false;
    }
    return true;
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

bool window_open() {
    return window.sdl != nullptr;
}

bool open_window(std::string& why) {
    install_stop_signals();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // the stop signals are ours
    if (!start_video()) {
        why = std::string("cannot open a display (") + SDL_GetError() + ")";
        return false;
    }
    SDL_DisplayMode desktop_mode;
    if (SDL_GetDesktopDisplayMode(0, &desktop_mode) != 0)
        return cannot_open(why, "SDL_GetDesktopDisplayMode");
    window = Window{};
    window.desktop_width = desktop_mode.w;
    window.desktop_height = desktop_mode.h;
    // Created at the desktop's size, so that it covers the screen even with no window
    // manager to obey the full-screen request; with none known to be there, it is not
    // asked for at all.
    // Made ready for OpenGL from the start where a GPU may be, since an OpenGL renderer would
    // otherwise destroy the window and make a new one.
    const DisplayTraits traits = display_traits();
    const Uint32 flags =
        SDL_WINDOW_ALLOW_HIGHDPI |
        (traits.has_window_manager ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_BORDERLESS);
    if (traits.may_have_gpu)
        window.sdl = SDL_CreateWindow("ripple", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      desktop_mode.w, desktop_mode.h, flags | SDL_WINDOW_OPENGL);
    if (!window.sdl)
        window.sdl = SDL_CreateWindow("ripple", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      desktop_mode.w, desktop_mode.h, flags);
    if (!window.sdl)
        return cannot_open(why, "SDL_CreateWindow");
    int pointer_x, pointer_y, window_x, window_y;
    SDL_GetGlobalMouseState(&pointer_x, &pointer_y);
    SDL_GetWindowPosition(window.sdl, &window_x, &window_y);
    window.pointer_start = {true, pointer_x - window_x, pointer_y - window_y};
    if (!choose_drawing(traits.may_have_gpu, desktop_mode.refresh_rate > 0, why))
        return false;
    SDL_ShowCursor(SDL_DISABLE);
    update_layout();
    if (!window.lost.empty()) {
        why = window.lost;
        return false;
    }
    return true;
}

bool present(const uint8_t* indices, const uint32_t* palette, std::string& why) {
    if (!window.lost.empty()) {
        why = window.lost;
        return false;
    }
    if (!window.sdl || window.minimised ||
        (SDL_GetWindowFlags(window.sdl) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)))
        return true;
    if (window.on_surface) {
        on_surface::draw(window.sdl, indices, palette);
        return true;
    }
    return on_renderer::draw(indices, palette, why);
}

void present_ran_late() {
    if (!window.on_surface)
        on_renderer::ran_late();
}

void window_event(const SDL_WindowEvent& event) {
    if (!window.sdl)
        return;
    switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        update_layout();
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        window.minimised = true;
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
        window.minimised = false;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        if (window.on_surface)
            on_surface::exposed();
        break;
    default:
        break;
    }
}

void renderer_reset(bool device_lost) {
    if (!window.sdl || window.on_surface)
        return;
    on_renderer::reset(device_lost);
    update_layout();
}

void toggle_full_screen() {
    if (!window.sdl)
        return;
    if (window.full_screen) {
        // A window of a whole multiple of 320 x 240 that takes about half the desktop.
        int factor = 1;
        while (320 * (factor + 1) <= window.desktop_width * 3 / 4 &&
               240 * (factor + 1) <= window.desktop_height * 3 / 4)
            factor++;
        SDL_SetWindowFullscreen(window.sdl, 0);
        SDL_SetWindowResizable(window.sdl, SDL_TRUE);
        SDL_SetWindowSize(window.sdl, 320 * factor, 240 * factor);
        SDL_SetWindowPosition(window.sdl, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        window.full_screen = false;
    } else {
        // Cover the display first: with no window manager the request alone does nothing.
        SDL_Rect bounds;
        const int index = SDL_GetWindowDisplayIndex(window.sdl);
        if (index >= 0 && SDL_GetDisplayBounds(index, &bounds) == 0) {
            SDL_SetWindowPosition(window.sdl, bounds.x, bounds.y);
            SDL_SetWindowSize(window.sdl, bounds.w, bounds.h);
        }
        SDL_SetWindowFullscreen(window.sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
        window.full_screen = true;
    }
    update_layout();
}

PointerStart pointer_start() {
    return window.pointer_start;
}

MouseUnits pointer_units(int x, int y) {
    const double scale_x = static_cast<double>(window.output_width) / window.width;
    const double scale_y = static_cast<double>(window.output_height) / window.height;
    return mouse_units((x + 0.5) * scale_x, (y + 0.5) * scale_y, window.area);
}

void close_window() {
    on_renderer::stop();
    on_surface::stop();
    if (window.sdl)
        SDL_DestroyWindow(window.sdl);
    window = Window{};
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

} // namespace desktop
