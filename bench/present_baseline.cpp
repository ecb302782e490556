// ripple-present-baseline [--software | --surface [--unchanged]] SECONDS
//
// The least a desktop program can do to show a 320 x 200 picture full screen at 70 Hz over
// SDL2: upload the texture and present it, 70 times a second, nothing else. Its CPU use is the
// floor that the demo's own presentation is measured against (bench/desktop-cpu.sh).
// With --surface it draws no picture but sends the window's own pixels, only the centred
// 4:3 area the demo's picture fills, the way the demo does without a renderer: each frame
// copies one of two ready frames into that area first, or with --unchanged nothing at all,
// which leaves the window system's copy of the area alone.
#include <SDL.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <vector>

namespace {

void wait_for_next_frame(timespec& next) {
    const long period = 1'000'000'000 / 70;
    next.tv_nsec += period;
    if (next.tv_nsec >= 1'000'000'000) {
        next.tv_nsec -= 1'000'000'000;
        next.tv_sec++;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
    }
}

bool quit_asked() {
    SDL_Event event;
    bool quit = false;
    while (SDL_PollEvent(&event))
        quit = quit || event.type == SDL_QUIT;
    return quit;
}

int send_surface(SDL_Window* window, long frames, bool unchanged) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->format->BytesPerPixel != 4) {
        fprintf(stderr, "ripple-present-baseline: no 32-bit window surface (%s)\n", SDL_GetError());
        return 1;
    }
    // The largest centred 4:3 area, as the demo lays out its picture.
    int width = surface->w, height = surface->w * 3 / 4;
    if (height > surface->h) {
        height = surface->h;
        width = surface->h * 4 / 3;
    }
    const SDL_Rect area{(surface->w - width) / 2, (surface->h - height) / 2, width, height};
    fprintf(stderr, "ripple-present-baseline: window surface, area %d x %d of %d x %d\n", width,
            height, surface->w, surface->h);
    const size_t row_bytes = static_cast<size_t>(width) * 4;
    std::vector<uint32_t> ready[2];
    for (int k = 0; k < 2; k++) {
        ready[k].resize(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < ready[k].size(); i++)
            ready[k][i] = 0xFF000000u | static_cast<uint32_t>((i + k) * 2654435761u >> 8);
    }
    SDL_FillRect(surface, nullptr, 0);
    SDL_UpdateWindowSurface(window);
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (long frame = 0; frame < frames && !quit_asked(); frame++) {
        if (!unchanged || frame == 0) {
            const uint32_t* from = ready[frame & 1].data();
            auto* to = static_cast<uint8_t*>(surface->pixels) +
                       static_cast<size_t>(area.y) * surface->pitch +
                       static_cast<size_t>(area.x) * 4;
            for (int y = 0; y < height; y++)
                memcpy(to + static_cast<size_t>(y) * surface->pitch, from + y * width, row_bytes);
        }
        SDL_UpdateWindowSurfaceRects(window, &area, 1);
        wait_for_next_frame(next);
    }
    SDL_Quit();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool software = false, surface = false, unchanged = false;
    double seconds = -1;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--software") == 0)
            software = true;
        else if (strcmp(argv[i], "--surface") == 0)
            surface = true;
        else if (strcmp(argv[i], "--unchanged") == 0)
            unchanged = true;
        else
            seconds = atof(argv[i]);
    }
    if (seconds <= 0 || (software && surface) || (unchanged && !surface)) {
        fprintf(stderr,
                "usage: ripple-present-baseline [--software | --surface [--unchanged]] SECONDS\n");
        return 2;
    }
    if (surface)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "ripple-present-baseline: %s\n", SDL_GetError());
        return 1;
    }
    // At the desktop's size, as the demo makes its window: with no window manager to obey
    // the full-screen request, a smaller window stays that small and the server copies only
    // what it shows.
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
        fprintf(stderr, "ripple-present-baseline: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow("baseline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, desktop.w,
                         desktop.h, SDL_WINDOW_FULLSCREEN_DESKTOP);
    const long frames = static_cast<long>(seconds * 70);
    if (window && surface)
        return send_surface(window, frames, unchanged);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, software ? SDL_RENDERER_SOFTWARE : 0) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                        SDL_TEXTUREACCESS_STREAMING, 320, 200)
                                    : nullptr;
    if (!texture) {
        fprintf(stderr, "ripple-present-baseline: %s\n", SDL_GetError());
        return 1;
    }
    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer, &info);
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer, &width, &height);
    fprintf(stderr, "ripple-present-baseline: renderer %s, %d x %d\n", info.name, width, height);
    std::vector<uint32_t> pixels(320 * 200);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (long frame = 0; frame < frames && !quit_asked(); frame++) {
        SDL_UpdateTexture(texture, nullptr, pixels.data(), 320 * 4);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        wait_for_next_frame(next);
    }
    SDL_Quit();
    return 0;
}
