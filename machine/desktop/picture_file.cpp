// The program's picture file, from piccy.raw or from a file the user named or dropped. The
// program reads it in order into its picture block and its palette; those reads are kept, so
// that a dropped file can be read into the same places, as the program itself would read it.
#include "machine/desktop/picture_file.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "machine/desktop/display.h"
#include "machine/desktop/picture_import.h"
#include "machine/desktop/system.h"
#include "machine/machine.h"

namespace {

// Larger files are refused unread, as ripple-tool import refuses them.
constexpr size_t max_file_bytes = size_t(1) << 30;
// A handle no system file is given: the system's handles are refused above 0xFFFF, and none
// is opened as piccy.raw while a named file stands for it.
constexpr uint16_t named_handle = 0xFFFF;

bool named = false;
bool named_readable = false;
std::vector<uint8_t> named_bytes;
size_t named_offset = 0;

// The open picture file and where its reads went.
bool picture_open = false;
uint16_t picture_handle = 0;
struct Read {
    uint8_t* destination;
    uint16_t count;
};
std::vector<Read> picture_reads;

bool read_whole_file(const char* path, std::string& contents, std::string& why) {
    std::error_code error;
    const auto status = std::filesystem::status(
        std::filesystem::path(reinterpret_cast<const char8_t*>(path)), error);
    if (error) {
        why = error.message();
        return false;
    }
    if (std::filesystem::is_directory(status)) {
        why = "is a directory";
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        why = "not a regular file";
        return false;
    }
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    if (!file) {
        why = SDL_GetError();
        return false;
    }
    contents.clear();
    char buffer[65536];
    size_t n;
    while (contents.size() <= max_file_bytes &&
           (n = SDL_RWread(file, buffer, 1, sizeof buffer)) > 0)
        contents.append(buffer, n);
    SDL_RWclose(file);
    if (contents.size() > max_file_bytes) {
        why = "too large (over 1 GiB)";
        return false;
    }
    return true;
}

void complain(const char* path, const std::string& why) {
    std::fprintf(stderr, "ripple: %s: %s\n", path, why.c_str());
}

// A picture file's bytes from the file at path: a picture file as it is (a short one as
// well), or an image converted as ripple-tool import does by default. False with why set.
bool read_picture_or_image(const char* path, std::vector<uint8_t>& picture, std::string& why) {
    std::string contents;
    if (!read_whole_file(path, contents, why))
        return false;
    switch (desktop::convert_image(contents, picture, why)) {
    case desktop::Conversion::converted:
        return true;
    case desktop::Conversion::not_image:
        picture.assign(contents.begin(), contents.end());
        return true;
    case desktop::Conversion::failed:
        break;
    }
    return false;
}

} // namespace

namespace desktop {

void use_picture_file(const char* path) {
    named = true;
    std::string why;
    named_readable = read_picture_or_image(path, named_bytes, why);
    if (!named_readable)
        complain(path, why);
}

void picture_dropped(const char* path) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!read_picture_or_image(path, bytes, why)) {
        complain(path, why);
        return;
    }
    if (picture_reads.empty()) {
        complain(path, "no picture has been read yet to replace");
        return;
    }
    size_t offset = 0;
    for (const Read& read : picture_reads) {
        const size_t n = std::min<size_t>(read.count, bytes.size() - offset);
        std::memcpy(read.destination, bytes.data() + offset, n);
        offset += n;
    }
    upload_palette_after_this_frame();
}

} // namespace desktop

bool dos_open_read_write(const char* name, uint16_t* handle) {
    const bool picture = std::strcmp(name, "piccy.raw") == 0;
    if (picture && named) {
        if (!named_readable)
            return false;
        named_offset = 0;
        *handle = named_handle;
    } else if (!desktop::open_read_write(name, handle)) {
        return false;
    }
    if (picture) {
        picture_open = true;
        picture_handle = *handle;
        picture_reads.clear();
    }
    return true;
}

void dos_read(uint16_t handle, uint8_t* destination, uint16_t count) {
    if (picture_open && handle == picture_handle)
        picture_reads.push_back({destination, count});
    if (named && handle == named_handle) {
        const size_t n = std::min<size_t>(count, named_bytes.size() - named_offset);
        std::memcpy(destination, named_bytes.data() + named_offset, n);
        named_offset += n;
        return;
    }
    desktop::read_file(handle, destination, count);
}

void dos_close(uint16_t handle) {
    if (picture_open && handle == picture_handle)
        picture_open = false;
    if (!(named && handle == named_handle))
        desktop::close_file(handle);
}
