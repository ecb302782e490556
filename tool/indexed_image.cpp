/*
 * Lays a 320 x 200 frame of palette indices out at its output size and turns such images into PNG
 * files. Pixels stay indices all the way; only the palette is converted, from DAC values to 8-bit
 * levels. The PNG is built whole in memory and then handed to an OutputFile, while the size bound
 * is worked out from the dimensions alone, before there is an image.
 */
#include "tool/indexed_image.h"

#include <png.h>

#include <zlib.h>

int output_width(const OutputShape& shape) {
    return 320 * shape.scale;
}
int output_height(const OutputShape& shape) {
    // 240 is 200 x 1.2, the height that gives the frame a 4:3 shape.
    return (shape.aspect ? 240 : 200) * shape.scale;
}

IndexedImage shape_frame(const uint8_t* frame, const uint8_t* palette6, const OutputShape& shape) {
    IndexedImage image;
    image.width = output_width(shape);
    image.height = output_height(shape);
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    // With aspect at scale 1, 240 rows are drawn from 200: output rows 0 to 5 take frame rows 0,
    // 1, 2, 2, 3 and 4, so one row in six is a repeat.
    for (int y = 0; y < image.height; y++) {
        // Each output row shows the frame row whose span covers the output row's centre.
        const int source_row = static_cast<int>((2 * y + 1) * 200 / (2 * image.height));
        const uint8_t* from = frame + source_row * 320;
        uint8_t* to = image.pixels.data() + static_cast<size_t>(y) * image.width;
        for (int x = 0; x < image.width; x++)
            to[x] = from[x / shape.scale];
    }
    image.palette.resize(768);
    for (int i = 0; i < 768; i++)
        image.palette[i] = dac_level(palette6[i]);
    return image;
}

bool encode_png(const IndexedImage& image, std::vector<uint8_t>& png, std::string& error) {
    png_image info{};
    info.version = PNG_IMAGE_VERSION;
    info.width = static_cast<png_uint_32>(image.width);
    info.height = static_cast<png_uint_32>(image.height);
    info.format = PNG_FORMAT_RGB_COLORMAP;
    info.colormap_entries = 256;
    png_alloc_size_t size = 0;
    // Without a buffer libpng only works out the size needed; the second call writes the bytes.
    if (!png_image_write_to_memory(&info, nullptr, &size, 0, image.pixels.data(), image.width,
                                   image.palette.data())) {
        error = info.message;
        png_image_free(&info);
        return false;
    }
    png.resize(size);
    if (!png_image_write_to_memory(&info, png.data(), &size, 0, image.pixels.data(), image.width,
                                   image.palette.data())) {
        error = info.message;
        png_image_free(&info);
        return false;
    }
    png.resize(size);
    return true;
}

bool write_png(const OutputTarget& target, const IndexedImage& image, std::string& error) {
    std::vector<uint8_t> png;
    // Encoding comes before the output is opened, so an image that cannot be encoded creates no
    // file.
    if (!encode_png(image, png, error))
        return false;
    OutputFile out(target);
    if (!out.open() || !out.write(png.data(), png.size()) || !out.commit()) {
        error = out.error();
        return false;
    }
    return true;
}

uint64_t png_size_bound(int width, int height) {
    const uint64_t filtered = uint64_t(height) * (uint64_t(width) + 1);
    const uint64_t deflated = compressBound(uLong(filtered));
    // Signature, IHDR, PLTE, IEND and a few more, then 12 bytes for each IDAT chunk, which
    // libpng makes at least 1 KB long.
    return 8 + 25 + 12 + 768 + 12 + 256 + (deflated / 1024 + 1) * 12 + deflated;
}
