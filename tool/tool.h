// Sub-commands of ripple-tool; each takes the arguments after its name, returns the exit status.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tool/indexed_image.h"

int render_command(int argc, char** argv);
int import_command(int argc, char** argv);
int export_command(int argc, char** argv);
int sample_command(int argc, char** argv);
int icon_command(int argc, char** argv);

// Takes --aspect or --scale N at argv[i] (advancing i past a value); false for any other
// argument. bad_scale is set when --scale has no usable number.
bool parse_shape_option(int argc, char** argv, int& i, OutputShape& shape, bool& bad_scale);

// The first 64,768 bytes of a picture file; false with error set when it cannot be read or
// is too short to hold the pixels. A missing palette part reads as black, as in the demo.
bool read_picture(const std::string& path, std::vector<uint8_t>& picture, std::string& error);
