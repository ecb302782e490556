// Sub-commands of ripple-tool; each takes the arguments after its name, returns the exit status.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tool/cli.h"
#include "tool/indexed_image.h"

int render_command(int argc, char** argv);
int import_command(int argc, char** argv);
int export_command(int argc, char** argv);
int sample_command(int argc, char** argv);
int icon_command(int argc, char** argv);

// Takes --aspect or --scale N, the current argument of args, into shape; false for any other
// option. why is set when --scale has no usable number.
bool shape_option(const Arguments& args, OutputShape& shape, std::string& why);

// A picture file, exactly 64,768 bytes ("-": standard input); false with error set when it
// cannot be read or has another size.
bool read_picture(const std::string& path, std::vector<uint8_t>& picture, std::string& error);
