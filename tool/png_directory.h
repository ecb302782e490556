// A folder of numbered PNG frames that appears complete or not at all. The frames go into a
// temporary folder (beside a new folder, inside an existing one) and are moved into place by
// commit(); until then the folder is as it was, whatever ends the run.
#pragma once
#include <string>

#include "tool/indexed_image.h"
#include "tool/output_file.h"

class PngDirectory {
  public:
    // target: planned by plan_folder_output().
    explicit PngDirectory(const OutputTarget& target);
    ~PngDirectory(); // removes the temporary folder and its frames unless committed
    PngDirectory(const PngDirectory&) = delete;
    PngDirectory& operator=(const PngDirectory&) = delete;

    // digits: how wide the frame numbers are (frame-00001.png for 5).
    bool open(int digits);
    bool add_frame(const IndexedImage& image);
    // A new folder: the temporary one is renamed to it. An existing folder: the frame-*.png
    // files in it are removed (there are some only where the plan allowed them), then the new
    // frames moved in.
    bool commit();
    const std::string& error() const { return error_; }

  private:
    void remove_temporary();
    OutputTarget target_;
    std::string temp_path_, error_;
    int digits_ = 5, frames_ = 0, slot_ = -1;
    bool committed_ = false;
};
