// Loaded into an SDL2 program with LD_PRELOAD by bench/desktop-cpu.sh: at the program's
// RIPPLE_PROBE_PRESENT-th present (default 1), on a surface or a renderer, it writes the
// CLOCK_REALTIME time in seconds to the file RIPPLE_PROBE_FILE, then passes every present
// on to SDL unchanged.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

int presents = 0;

void count_present() {
    const char* file = std::getenv("RIPPLE_PROBE_FILE");
    const char* wanted = std::getenv("RIPPLE_PROBE_PRESENT");
    if (!file || ++presents != (wanted ? std::atoi(wanted) : 1))
        return;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    if (FILE* out = std::fopen(file, "w")) {
        std::fprintf(out, "%lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
        std::fclose(out);
    }
}

template <typename Function> Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

// SDL's own signatures, with its types left opaque.
extern "C" int SDL_UpdateWindowSurface(void* window) {
    static const auto real = next<int (*)(void*)>("SDL_UpdateWindowSurface");
    count_present();
    return real(window);
}

extern "C" int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count) {
    static const auto real = next<int (*)(void*, const void*, int)>("SDL_UpdateWindowSurfaceRects");
    count_present();
    return real(window, rects, count);
}

extern "C" void SDL_RenderPresent(void* renderer) {
    static const auto real = next<void (*)(void*)>("SDL_RenderPresent");
    count_present();
    real(renderer);
}
