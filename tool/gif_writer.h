// An animated GIF written frame by frame to a planned output: a file appears when finish()
// succeeds, and not at all otherwise; a stream gets the bytes as they come.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tool/output_file.h"

struct GifFileType;

// The most bytes a GIF of frames frames of width x height takes as GifWriter writes it: each
// pixel at most one 12-bit code, a clear code every 4,094 codes, the sub-block lengths, and
// the headers and extensions around them.
uint64_t gif_size_bound(int width, int height, uint64_t frames);

// The frame delay of the loops the tool and the demo write, in hundredths of a second (GIF's
// unit).
constexpr int gif_frame_delay = 2;

class GifWriter {
  public:
    explicit GifWriter(const OutputTarget& target);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // palette: 256 x (red, green, blue), 8-bit levels. Every frame is shown for
    // delay_hundredths of a second; the animation loops for ever.
    bool open(int width, int height, const std::vector<uint8_t>& palette, int delay_hundredths);
    bool add_frame(const uint8_t* pixels); // width x height indices
    bool finish();
    const std::string& error() const { return error_; }

  private:
    bool fail(const std::string& what, int code);
    OutputFile file_;
    GifFileType* gif_ = nullptr;
    int width_ = 0, height_ = 0, delay_ = 0;
    std::string error_;
};
