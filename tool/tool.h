// Sub-commands of ripple-tool; each takes the arguments after its name, returns the exit status.
#pragma once
#include <cstdint>
#include <optional>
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

// The one optional PICTURE operand of a command, the current argument of args; false when
// one was given already.
bool picture_operand(const Arguments& args, std::optional<std::string>& picture_path);

// The start of a command that makes one file of at most bytes from a picture file: the
// output planned, the picture read, then the room for the file seen to. False after a
// one-line message naming the file at fault (exit status 1).
bool read_picture_for_output(const std::string& picture_path, const OutputOptions& output,
                             uint64_t bytes, std::vector<uint8_t>& picture, OutputTarget& target);
