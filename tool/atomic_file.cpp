/*
 * Writes output through a temporary file that takes the target's name only in commit(), and reads
 * the start of regular files. The order is open(), any number of write() calls, then commit(); a
 * step that fails leaves its reason in error_. The destructor removes the temporary file unless
 * committed_ is set, so callers need no cleanup after a failure. read_file_start() stands apart
 * and shares no state with the class.
 */
#include "tool/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {}

AtomicFile::~AtomicFile() {
    if (file_)
        std::fclose(file_);
    if (!committed_ && !temp_path_.empty())
        unlink(temp_path_.c_str());
}

bool AtomicFile::open() {
    // The temporary file shares the target's folder because rename() and link() cannot cross file
    // systems.
    std::string pattern = path_ + ".tmp.XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    temp_path_ = pattern;
    // mkstemp() creates the file readable by its owner only. This mode is set outright, without
    // regard to the umask.
    fchmod(fd, 0644);
    file_ = fdopen(fd, "wb");
    if (!file_) {
        error_ = std::strerror(errno);
        close(fd);
        return false;
    }
    return true;
}

bool AtomicFile::write(const void* data, size_t n) {
    if (n != 0 && std::fwrite(data, 1, n, file_) != n) {
        error_ = std::strerror(errno);
        return false;
    }
    return true;
}

bool AtomicFile::commit(bool replace) {
    // The data must reach the disk before the name does, or a crash could leave the target's name
    // on incomplete contents.
    if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0) {
        error_ = std::strerror(errno);
        return false;
    }
    std::FILE* f = file_;
    // Cleared first, because fclose() gives up the stream even when it fails and the destructor
    // must not close it again.
    file_ = nullptr;
    if (std::fclose(f) != 0) {
        error_ = std::strerror(errno);
        return false;
    }
    if (!replace) {
        // link() refuses an existing name, so no check-then-write race can clobber a file.
        if (link(temp_path_.c_str(), path_.c_str()) == 0) {
            unlink(temp_path_.c_str());
        } else if (errno == EEXIST || access(path_.c_str(), F_OK) == 0) {
            error_ = "already exists (--force replaces it)";
            return false;
        } else if (std::rename(temp_path_.c_str(), path_.c_str()) != 0) {
            // A file system without hard links: the check above has to do.
            error_ = std::strerror(errno);
            return false;
        }
    } else if (std::rename(temp_path_.c_str(), path_.c_str()) != 0) {
        error_ = std::strerror(errno);
        return false;
    }
    committed_ = true;
    return true;
}

bool read_file_start(const std::string& path, size_t max_bytes, std::string& contents,
                     std::string& error) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang before the type check below
    // could refuse it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file";
        close(fd);
        return false;
    }
    contents.clear();
    char buffer[65536];
    while (contents.size() < max_bytes) {
        // With max_bytes at 100000, the first read asks for 65536 bytes and, if that is filled,
        // the next for 34464.
        const size_t want = std::min(sizeof buffer, max_bytes - contents.size());
        ssize_t n = ::read(fd, buffer, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        contents.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}
