// What the demo and its image module (image_module.cpp) agree on: the module's one function
// and its results. Plain C types only, as it crosses a dlopen boundary.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr const char* image_module_file = "ripple-image-import.so";
constexpr const char* image_module_function = "ripple_import_image";
constexpr int image_module_converted = 0; // picture holds picture_size bytes
constexpr int image_module_not_image = 1; // no decoder claims it: a picture file itself
constexpr int image_module_failed = 2;    // an image that cannot be used: why says why

// data/size: the file's contents; picture: picture_size bytes (a whole picture file); why:
// a one-line reason, cut to why_size bytes with its terminating zero.
using ImportImageFunction = int (*)(const char* data, size_t size, uint8_t* picture,
                                    size_t picture_size, char* why, size_t why_size);
