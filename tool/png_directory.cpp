#include "tool/png_directory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

PngDirectory::PngDirectory(std::string path) : path_(std::move(path)) {
    while (path_.size() > 1 && path_.back() == '/')
        path_.pop_back();
}

PngDirectory::~PngDirectory() {
    if (committed_ || temp_path_.empty())
        return;
    for (int frame = 1; frame <= frames_; frame++)
        unlink((temp_path_ + "/" + name(frame)).c_str());
    rmdir(temp_path_.c_str());
}

std::string PngDirectory::name(int frame) const {
    char text[32];
    std::snprintf(text, sizeof text, "frame-%0*d.png", digits_, frame);
    return text;
}

bool PngDirectory::open(int digits) {
    digits_ = digits;
    struct stat st;
    if (stat(path_.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        error_ = "exists and is not a folder";
        return false;
    }
    std::string pattern = path_ + ".tmp.XXXXXX";
    if (!mkdtemp(pattern.data())) {
        error_ = std::strerror(errno);
        return false;
    }
    chmod(pattern.c_str(), 0755);
    temp_path_ = pattern;
    return true;
}

bool PngDirectory::add_frame(const IndexedImage& image) {
    std::vector<uint8_t> png;
    if (!encode_png(image, png, error_))
        return false;
    const std::string file = temp_path_ + "/" + name(frames_ + 1);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) {
        error_ = std::strerror(errno);
        return false;
    }
    frames_++;
    const bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
    if (std::fclose(out) != 0 || !written) {
        error_ = std::strerror(errno);
        return false;
    }
    return true;
}

bool PngDirectory::commit() {
    struct stat st;
    if (stat(path_.c_str(), &st) != 0) {
        if (std::rename(temp_path_.c_str(), path_.c_str()) != 0) {
            error_ = std::strerror(errno);
            return false;
        }
        committed_ = true;
        return true;
    }
    for (int frame = 1; frame <= frames_; frame++) {
        const std::string from = temp_path_ + "/" + name(frame), to = path_ + "/" + name(frame);
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            error_ = std::strerror(errno);
            return false;
        }
    }
    rmdir(temp_path_.c_str());
    committed_ = true;
    return true;
}
