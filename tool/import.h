// An image file (JPEG, PNG, GIF, WebP, TIFF, BMP, PNM, SVG, decoded by libvips) to a picture
// file: turned upright by its EXIF orientation, converted to sRGB from its ICC profile or from
// CMYK, shrunk as it is read, scaled to 320 x 200 for a 4:3 display, quantised to 256 colours
// of 6-bit DAC values. No process exit and no output file here: tests and fuzz targets call
// it directly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/picture_pipeline.h"

// Images with more pixels than this are refused from their header, before they are decoded.
constexpr size_t default_max_image_pixels = 100'000'000;

// data/size: the encoded image. On success picture_file holds the 64,768 bytes; else false
// with error set to a one-line reason ("not an image (...)", "too large to decode ...").
// unclaimed, where given, says whether it failed because no decoder claims the bytes (an
// empty file too), for callers that also take files that are no image.
// Not for use from several threads at once: libvips's error log is global.
bool import_image(const void* data, size_t size, Fit fit, bool dither,
                  std::vector<uint8_t>& picture_file, std::string& error,
                  size_t max_pixels = default_max_image_pixels, bool* unclaimed = nullptr);
