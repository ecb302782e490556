// Small pieces shared by the ripple-tool commands.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Prints "ripple-tool CMD: why" and the usage on stderr; returns 2.
int bad_arguments(const char* command, const std::string& why, const char* usage);
// Prints "ripple-tool: path: why" on stderr; returns 1.
int file_error(const std::string& path, const std::string& why);

// A whole number from min to max, digits only.
bool parse_number(const char* text, long min, long max, long& value);

// True when something (a file, a directory, a link) has that name.
bool output_exists(const std::string& path);

// Writes bytes to path atomically; an existing file is kept unless replace. Returns the
// exit status (0, or 1 after a one-line message).
int write_output(const std::string& path, const std::vector<uint8_t>& bytes, bool replace);
