#include "tool/import.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "tool/quantise.h"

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

// The source pixels first..last that one output pixel is made of, with their weights: the
// two ends may weigh less (partly covered), every pixel between weighs the same.
struct Span {
    int first, last;
    double first_weight, middle_weight, last_weight;
    double weight(int k) const {
        return k == first ? first_weight : k == last ? last_weight : middle_weight;
    }
};

// For each of count output pixels spanning [start, start + length) of a source axis of
// size pixels: the source pixels it averages (shrinking) or interpolates (enlarging).
std::vector<Span> filter_spans(double start, double length, int count, int size) {
    std::vector<Span> spans(count);
    const double step = length / count;
    for (int i = 0; i < count; i++) {
        Span& s = spans[i];
        if (step >= 1.0) {
            // Area averaging: each source pixel weighs by how much of it the output covers.
            const double from = start + i * step, to = from + step;
            s.first = std::clamp(static_cast<int>(std::floor(from)), 0, size - 1);
            s.last = std::clamp(static_cast<int>(std::ceil(to)) - 1, s.first, size - 1);
            s.middle_weight = 1.0;
            s.first_weight = std::min<double>(to, s.first + 1) - std::max<double>(from, s.first);
            s.last_weight = s.last == s.first ? 0.0 : to - s.last;
        } else {
            // Linear interpolation between the two nearest pixel centres.
            const double centre = start + (i + 0.5) * step - 0.5;
            const int left = static_cast<int>(std::floor(centre));
            const double t = centre - left;
            s.first = std::clamp(left, 0, size - 1);
            s.last = std::clamp(left + 1, 0, size - 1);
            s.middle_weight = 0.0;
            s.first_weight = s.first == s.last ? 1.0 : 1 - t;
            s.last_weight = s.first == s.last ? 0.0 : t;
        }
        const double total =
            s.first_weight + s.last_weight + s.middle_weight * std::max(0, s.last - s.first - 1);
        s.first_weight /= total;
        s.middle_weight /= total;
        s.last_weight /= total;
    }
    return spans;
}

} // namespace

Placement place_image(int width, int height, Fit fit) {
    Placement p{0, 0, double(width), double(height), 0, 0, 320, 200};
    // The screen is 4:3: 320 x 200 pixels, each 1.2 times as tall as wide.
    const double image_shape = double(width) / height, screen_shape = 4.0 / 3.0;
    if (fit == Fit::cover) {
        if (image_shape > screen_shape) {
            p.source_width = height * screen_shape;
            p.source_x = (width - p.source_width) / 2;
        } else {
            p.source_height = width / screen_shape;
            p.source_y = (height - p.source_height) / 2;
        }
    } else if (fit == Fit::contain) {
        if (image_shape > screen_shape) {
            p.screen_height = std::max(1, int(std::lround(200 * screen_shape / image_shape)));
            p.screen_y = (200 - p.screen_height) / 2;
        } else {
            p.screen_width = std::max(1, int(std::lround(320 * image_shape / screen_shape)));
            p.screen_x = (320 - p.screen_width) / 2;
        }
    }
    return p;
}

std::vector<uint8_t> scale_to_screen(const uint8_t* rgba, int width, int height, size_t pitch,
                                     const Placement& p) {
    const auto columns = filter_spans(p.source_x, p.source_width, p.screen_width, width);
    const auto rows = filter_spans(p.source_y, p.source_height, p.screen_height, height);
    const size_t out_w = size_t(p.screen_width), out_h = size_t(p.screen_height);
    std::vector<double> sums(out_w * out_h * 3, 0.0);
    // Output columns are made in groups whose source columns number at most this, so that
    // the working line stays small whatever the image's width.
    const int group_span = 1 << 16;
    std::vector<double> line;
    for (size_t x0 = 0; x0 < out_w;) {
        size_t x1 = x0 + 1;
        while (x1 < out_w && columns[x1].last - columns[x0].first < group_span)
            x1++;
        const int first_column = columns[x0].first;
        const int span = columns[x1 - 1].last - first_column + 1;
        line.resize(size_t(span) * 3);
        for (size_t y = 0; y < out_h; y++) {
            // Down first: the output row's source rows summed into one line (each source row
            // feeds at most two output rows when shrinking), then across. Colours are
            // premultiplied by alpha, so that transparent pixels lend no colour: the result
            // lies on black.
            const Span& r = rows[y];
            std::fill(line.begin(), line.end(), 0.0);
            for (int i = r.first; i <= r.last; i++) {
                const double weight = r.weight(i) / 255.0;
                const uint8_t* px = rgba + size_t(i) * pitch + size_t(first_column) * 4;
                double* to = line.data();
                for (int x = 0; x < span; x++, px += 4, to += 3)
                    for (int k = 0; k < 3; k++)
                        to[k] += weight * px[k] * px[3];
            }
            for (size_t x = x0; x < x1; x++) {
                const Span& c = columns[x];
                for (int k = 0; k < 3; k++) {
                    double sum = 0;
                    for (int i = c.first; i <= c.last; i++)
                        sum += c.weight(i) * line[size_t(i - first_column) * 3 + k];
                    sums[(y * out_w + x) * 3 + k] = sum;
                }
            }
        }
        x0 = x1;
    }
    std::vector<uint8_t> screen(320 * 200 * 4, 0);
    for (size_t i = 3; i < screen.size(); i += 4)
        screen[i] = 255;
    for (size_t y = 0; y < out_h; y++)
        for (size_t x = 0; x < out_w; x++) {
            uint8_t* out = &screen[((p.screen_y + y) * 320 + p.screen_x + x) * 4];
            for (int k = 0; k < 3; k++)
                out[k] = static_cast<uint8_t>(
                    std::clamp(std::lround(sums[(y * out_w + x) * 3 + k]), 0l, 255l));
        }
    return screen;
}

bool import_image(const void* data, size_t size, Fit fit, bool dither,
                  std::vector<uint8_t>& picture_file, std::string& error, size_t max_pixels) {
    if (size == 0 || size > INT32_MAX) {
        error = size == 0 ? "not an image (the file is empty)" : "too large to decode";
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
        error = too_large(size_t(width), size_t(height), max_pixels);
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
