// Reading an input: a regular file, a FIFO, or "-" for standard input.
#pragma once
#include <cstddef>
#include <string>

// Reads at most max_bytes of path; false with error set to the reason. A device or folder
// is refused unread.
bool read_file_start(const std::string& path, size_t max_bytes, std::string& contents,
                     std::string& error);
