/*
 * Encodes indexed frames as a looping GIF by passing giflib's output to an OutputFile. open()
 * writes the header, the shared palette and the loop extension, add_frame() appends one full-size
 * image, and finish() closes the encoder before committing the file. Errors from either layer end
 * up in error_. gif_size_bound() gives a size to plan for before writing starts.
 */
#include "tool/gif_writer.h"

#include <cstring>
#include <gif_lib.h>

namespace {

// Returning fewer bytes than asked is how giflib learns that a write failed.
int write_to_file(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* file = static_cast<OutputFile*>(gif->UserData);
    return file->write(bytes, static_cast<size_t>(count)) ? count : 0;
}

} // namespace

// Assumes the worst compression: one code per pixel, each 12 bits wide, plus extra codes. One 320
// x 200 frame needs 64018 codes or 96027 bytes, 96424 with its blocks, and 97225 with the 801
// fixed bytes. The casts keep the product out of int range limits.
uint64_t gif_size_bound(int width, int height, uint64_t frames) {
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    const uint64_t codes = pixels + pixels / 4094 + 3;
    const uint64_t data = (codes * 12 + 7) / 8;
    // Per frame: the control extension (8), the image descriptor (10), the code size (1),
    // one length byte per 255 data bytes and the terminator (1).
    const uint64_t frame = 8 + 10 + 1 + data + data / 255 + 2;
    // The header, screen descriptor and colour table, the loop extension, the trailer.
    return 6 + 7 + 768 + 19 + 1 + frames * frame;
}

GifWriter::GifWriter(const OutputTarget& target) : file_(target) {}

GifWriter::~GifWriter() {
    // Still set only when finish() was not reached. Closing frees the encoder and may write
    // through file_, which outlives this body.
    if (gif_) {
        int code = 0;
        EGifCloseFile(gif_, &code);
    }
}

bool GifWriter::fail(const std::string& what, int code) {
    // The file's own error comes first, since giflib knows only that a write failed, not why.
    error_ = !file_.error().empty() ? file_.error() : what + ": " + GifErrorString(code);
    return false;
}

bool GifWriter::open(int width, int height, const std::vector<uint8_t>& palette,
                     int delay_hundredths) {
    width_ = width;
    height_ = height;
    delay_ = delay_hundredths;
    if (!file_.open()) {
        error_ = file_.error();
        return false;
    }
    int code = 0;
    // giflib keeps the address of file_ for its callback, so this object must not move while the
    // GIF is open.
    gif_ = EGifOpen(&file_, write_to_file, &code);
    if (!gif_)
        return fail("cannot start the GIF", code);
    // Selects GIF89a, the version that defines the extensions used here.
    EGifSetGifVersion(gif_, true);
    GifColorType colours[256];
    for (int i = 0; i < 256; i++)
        colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    const int put = EGifPutScreenDesc(gif_, width, height, 8, 0, map);
    // The screen descriptor keeps its own copy of the map, so this one is freed whether or not the
    // call worked.
    GifFreeMapObject(map);
    if (put != GIF_OK)
        return fail("cannot write the GIF", gif_->Error);
    // The application extension that browsers read as "loop for ever".
    static const GifByteType loop_name[] = "NETSCAPE2.0";
    static const GifByteType loop_forever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif_, 11, loop_name) != GIF_OK ||
        EGifPutExtensionBlock(gif_, 3, loop_forever) != GIF_OK ||
        EGifPutExtensionTrailer(gif_) != GIF_OK)
        return fail("cannot write the GIF", gif_->Error);
    return true;
}

bool GifWriter::add_frame(const uint8_t* pixels) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    // The delay is in hundredths of a second: 5 gives 20 frames a second.
    control.DelayTime = delay_;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    // The control extension applies to the image that follows, so it must come first. The null map
    // makes the frame use the palette from open().
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK ||
        EGifPutImageDesc(gif_, 0, 0, width_, height_, false, nullptr) != GIF_OK)
        return fail("cannot write the GIF", gif_->Error);
    // EGifPutLine() wants a row it may modify, so the caller's const pixels are copied.
    std::vector<GifPixelType> row(static_cast<size_t>(width_));
    for (int y = 0; y < height_; y++) {
        std::memcpy(row.data(), pixels + static_cast<size_t>(y) * width_, row.size());
        if (EGifPutLine(gif_, row.data(), width_) != GIF_OK)
            return fail("cannot write the GIF", gif_->Error);
    }
    return true;
}

bool GifWriter::finish() {
    int code = 0;
    GifFileType* gif = gif_;
    // Cleared before closing, so that the destructor does not close the encoder a second time.
    gif_ = nullptr;
    if (EGifCloseFile(gif, &code) != GIF_OK)
        return fail("cannot finish the GIF", code);
    // The commit has to wait for the close, which writes the GIF's last bytes through file_.
    if (!file_.commit()) {
        error_ = file_.error();
        return false;
    }
    return true;
}
