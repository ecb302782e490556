// ripple-present-baseline [--software] SECONDS
//
// The least a desktop program can do to show a 320 x 200 picture full screen at 70 Hz over
// SDL2: upload the texture and present it, 70 times a second, nothing else. Its CPU use is the
// floor that the demo's own presentation is measured against (bench/desktop-cpu.sh).
#include <SDL.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <vector>

int main(int argc, char** argv) {
    bool software = false;
    double seconds = -1;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--software") == 0)
            software = true;
        else
            seconds = atof(argv[i]);
    }
    if (seconds <= 0) {
        fprintf(stderr, "usage: ripple-present-baseline [--software] SECONDS\n");
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "ripple-present-baseline: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow("baseline", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 400,
                         SDL_WINDOW_FULLSCREEN_DESKTOP);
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
    const long period = 1'000'000'000 / 70;
    const long frames = static_cast<long>(seconds * 70);
    for (long frame = 0; frame < frames; frame++) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT)
                frame = frames;
        SDL_UpdateTexture(texture, nullptr, pixels.data(), 320 * 4);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        next.tv_nsec += period;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            next.tv_sec++;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
    }
    SDL_Quit();
    return 0;
}
