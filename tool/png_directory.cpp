/*
 * Builds a set of numbered PNG files in a temporary folder and then puts them where the plan says.
 * open() makes that folder and registers it for cleanup, add_frame() encodes and writes one file
 * per call, and commit() moves the result into place, so they must run in that order. The
 * temporary folder's files are not looked up by listing it: cleanup and commit() both rebuild the
 * names from the frame count and the digit width.
 */
#include "tool/png_directory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tool/cleanup.h"

namespace {

// Accepts a number of any width, so frames from an earlier run with more or fewer digits match
// too; "frame-.png" and "frame-1.png.bak" do not.
bool is_frame_name(const char* name) {
    if (std::strncmp(name, "frame-", 6) != 0 || name[6] < '0' || name[6] > '9')
        return false;
    const char* c = name + 6;
    while (*c >= '0' && *c <= '9')
        c++;
    return std::strcmp(c, ".png") == 0;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    if (!write_all(fd, bytes.data(), bytes.size())) {
        // close() may change errno, which add_frame() turns into the message.
        const int saved = errno;
        close(fd);
        errno = saved;
        return false;
    }
    return close(fd) == 0;
}

} // namespace

PngDirectory::PngDirectory(const OutputTarget& target) : target_(target) {}

PngDirectory::~PngDirectory() {
    if (!committed_)
        remove_temporary();
}

void PngDirectory::remove_temporary() {
    if (temp_path_.empty())
        return;
    for (int frame = 1; frame <= frames_; frame++)
        unlink((temp_path_ + "/" + frame_name(frame, digits_)).c_str());
    rmdir(temp_path_.c_str());
    untrack_temporary(slot_);
    temp_path_.clear();
}

bool PngDirectory::open(int digits) {
    digits_ = digits;
    std::string pattern = target_.kind == OutputKind::folder
                              ? target_.file_path + "/.frames.tmp.XXXXXX"
                              : target_.file_path + ".tmp.XXXXXX";
    {
        // A signal between making the folder and registering it would leave a folder the handler
        // does not know about.
        SignalBlocker blocked;
        if (!mkdtemp(pattern.data())) {
            error_ = std::strerror(errno);
            return false;
        }
        temp_path_ = pattern;
        slot_ = track_temporary_frames(temp_path_, digits_);
    }
    if (slot_ < 0) {
        error_ = "too many temporary files";
        return false;
    }
    // mkdtemp() makes the folder private (0700); this gives it the mode a plain mkdir would, 0755
    // under a umask of 022.
    chmod(temp_path_.c_str(), 0777 & ~process_umask());
    return true;
}

bool PngDirectory::add_frame(const IndexedImage& image) {
    std::vector<uint8_t> png;
    if (!encode_png(image, png, error_))
        return false;
    // Counted before the write, so cleanup also covers a file that was only partly written.
    frames_++;
    frames_may_exist(slot_, frames_);
    if (!write_file(temp_path_ + "/" + frame_name(frames_, digits_), png)) {
        error_ = std::strerror(errno);
        return false;
    }
    return true;
}

bool PngDirectory::commit() {
    SignalBlocker blocked;
    if (target_.kind != OutputKind::folder) {
        if (std::rename(temp_path_.c_str(), target_.file_path.c_str()) != 0) {
            error_ = std::strerror(errno);
            return false;
        }
        untrack_temporary(slot_);
        committed_ = true;
        return true;
    }
    // Without this, 10 new frames over 20 old ones would leave frames 11 to 20 behind. The names
    // are gathered first because removing entries while readdir() walks the folder can upset the
    // walk.
    if (DIR* dir = opendir(target_.file_path.c_str())) {
        std::vector<std::string> earlier;
        while (const dirent* entry = readdir(dir))
            if (is_frame_name(entry->d_name))
                earlier.push_back(target_.file_path + "/" + entry->d_name);
        closedir(dir);
        for (const std::string& file : earlier)
            unlink(file.c_str());
    }
    for (int frame = 1; frame <= frames_; frame++) {
        const std::string name = frame_name(frame, digits_);
        const std::string from = temp_path_ + "/" + name, to = target_.file_path + "/" + name;
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            error_ = std::strerror(errno);
            return false;
        }
    }
    rmdir(temp_path_.c_str());
    untrack_temporary(slot_);
    committed_ = true;
    return true;
}
