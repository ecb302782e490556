#include "tool/import.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "tool/quantise.h"
#include "tool/scale.h"

namespace {

// SDL2_image allocates the decoded surface through SDL's allocator before it decodes a
// single row. Capping allocations there turns an image that claims to be enormous into a
// refusal instead of gigabytes of memory and minutes of work.
SDL_malloc_func original_malloc;
SDL_calloc_func original_calloc;
SDL_realloc_func original_realloc;
SDL_free_func original_free;
size_t allocation_cap = SIZE_MAX;
bool allocation_refused = false;

void* capped_malloc(size_t size) {
    if (size > allocation_cap) {
        allocation_refused = true;
        return nullptr;
    }
    return original_malloc(size);
}
void* capped_calloc(size_t count, size_t size) {
    if (size != 0 && count > allocation_cap / size) {
        allocation_refused = true;
        return nullptr;
    }
    return original_calloc(count, size);
}
void* capped_realloc(void* p, size_t size) {
    if (size > allocation_cap) {
        allocation_refused = true;
        return nullptr;
    }
    return original_realloc(p, size);
}
void forward_free(void* p) {
    original_free(p);
}

void install_allocation_cap() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    SDL_GetOriginalMemoryFunctions(&original_malloc, &original_calloc, &original_realloc,
                                   &original_free);
    SDL_SetMemoryFunctions(capped_malloc, capped_calloc, capped_realloc, forward_free);
}

// Some decoders print their complaints on stderr before they fail. Caught here, they
// become part of the one-line reason instead of extra lines around it.
class StderrCapture {
  public:
    StderrCapture() {
        std::fflush(stderr);
        saved_ = dup(2);
        file_ = std::tmpfile();
        if (saved_ < 0 || !file_ || dup2(fileno(file_), 2) < 0)
            restore();
    }
    ~StderrCapture() { restore(); }
    // What was printed meanwhile, first line only; restores stderr.
    std::string first_line() {
        std::fflush(stderr);
        std::string text;
        if (file_ && saved_ >= 0) {
            std::rewind(file_);
            for (int c; (c = std::fgetc(file_)) != EOF && c != '\n' && text.size() < 200;)
                text += static_cast<char>(c);
        }
        restore();
        return text;
    }

  private:
    void restore() {
        if (saved_ >= 0) {
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
        }
        if (file_) {
            std::fclose(file_);
            file_ = nullptr;
        }
    }
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

std::string too_large(size_t width, size_t height, size_t max_pixels) {
    return "too large to decode (" + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; at most " + std::to_string(max_pixels / 1'000'000) + " million)";
}

// SDL2_image's PNG reader does not look at short reads: given a chunk that claims to run
// past the end of the data, libpng goes on reading the same stale bytes for ever. So a PNG
// goes to the decoder only when its chunks fit the data and end with IEND.
bool png_is_whole(const uint8_t* data, size_t size) {
    static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (size < 8 || std::memcmp(data, signature, 8) != 0)
        return true; // not a PNG; other decoders see the end of the data
    for (size_t at = 8; size - at >= 12;) {
        const uint32_t length = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
                                uint32_t(data[at + 2]) << 8 | data[at + 3];
        if (length > size - at - 12)
            return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            return true;
        at += 12 + size_t(length);
    }
    return false;
}

} // namespace

bool import_image(const void* data, size_t size, Fit fit, bool dither,
                  std::vector<uint8_t>& picture_file, std::string& error, size_t max_pixels) {
    if (size == 0 || size > INT32_MAX) {
        error = size == 0 ? "not an image (the file is empty)" : "too large to decode";
        return false;
    }
    if (!png_is_whole(static_cast<const uint8_t*>(data), size)) {
        error = "not an image (a truncated PNG)";
        return false;
    }
    install_allocation_cap();
    // The largest allocation a permitted image needs: its pixels at 4 bytes each, plus row
    // padding.
    allocation_cap = max_pixels * 4 + (64 << 10);
    allocation_refused = false;
    StderrCapture complaints;
    SDL_RWops* stream = SDL_RWFromConstMem(data, static_cast<int>(size));
    Surface decoded(stream ? IMG_Load_RW(stream, 1) : nullptr);
    std::string complaint = complaints.first_line();
    if (!decoded) {
        allocation_cap = SIZE_MAX;
        const std::string prefix = "libpng error: ";
        if (complaint.rfind(prefix, 0) == 0)
            complaint.erase(0, prefix.size());
        std::string reason = IMG_GetError();
        while (!reason.empty() && (reason.back() == '.' || reason.back() == ' '))
            reason.pop_back();
        if (!complaint.empty())
            reason += (reason.empty() ? "" : ": ") + complaint;
        error = allocation_refused ? "too large to decode" : "not an image (" + reason + ")";
        return false;
    }
    const int width = decoded->w, height = decoded->h;
    if (width <= 0 || height <= 0 || size_t(width) * size_t(height) > max_pixels) {
        allocation_cap = SIZE_MAX;
        error = width <= 0 || height <= 0 ? "not an image (it has no pixels)"
                                          : too_large(size_t(width), size_t(height), max_pixels);
        return false;
    }
    Surface rgba(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    allocation_cap = SIZE_MAX;
    decoded.reset();
    if (!rgba) {
        error = allocation_refused ? too_large(size_t(width), size_t(height), max_pixels)
                                   : std::string("cannot convert the image: ") + SDL_GetError();
        return false;
    }
    const Placement placement = place_image(width, height, fit);
    const std::vector<uint8_t> screen = scale_to_screen(
        static_cast<const uint8_t*>(rgba->pixels), width, height, size_t(rgba->pitch), placement);
    rgba.reset();
    std::vector<bool> border(64000, false);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            border[y * 320 + x] = x < placement.screen_x || y < placement.screen_y ||
                                  x >= placement.screen_x + placement.screen_width ||
                                  y >= placement.screen_y + placement.screen_height;
    return quantise_picture(screen.data(), dither, fit == Fit::contain ? &border : nullptr,
                            picture_file, error);
}
