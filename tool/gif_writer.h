// An animated GIF written frame by frame, atomically: the file appears when finish()
// succeeds, and not at all otherwise.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tool/atomic_file.h"

struct GifFileType;

class GifWriter {
  public:
    explicit GifWriter(std::string path);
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
    std::string path_;
    AtomicFile file_;
    GifFileType* gif_ = nullptr;
    int width_ = 0, height_ = 0, delay_ = 0;
    std::string error_;
};
