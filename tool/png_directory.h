// A folder of numbered PNG frames that appears complete or not at all: the frames go into a
// temporary folder beside it, moved into place by commit().
#pragma once
#include <string>

#include "tool/indexed_image.h"

class PngDirectory {
  public:
    explicit PngDirectory(std::string path);
    ~PngDirectory(); // removes the temporary folder and its frames unless committed
    PngDirectory(const PngDirectory&) = delete;
    PngDirectory& operator=(const PngDirectory&) = delete;

    // digits: how wide the frame numbers are (frame-00001.png for 5).
    bool open(int digits);
    bool add_frame(const IndexedImage& image);
    // Renames the temporary folder to path, or when path is an existing folder, moves the
    // frames into it (replacing frames of the same number).
    bool commit();
    const std::string& error() const { return error_; }

  private:
    std::string name(int frame) const;
    std::string path_, temp_path_, error_;
    int digits_ = 5, frames_ = 0;
    bool committed_ = false;
};
