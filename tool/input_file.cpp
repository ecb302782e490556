/*
 * Reads the start of an input into a string, stopping at the caller's limit or at the end of the
 * data. The type is checked on the opened descriptor, not on the path. Standard input skips that
 * check and is left open for the process.
 */
#include "tool/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool read_file_start(const std::string& path, size_t max_bytes, std::string& contents,
                     std::string& error) {
    const bool standard_input = path == "-";
    // Not blocking on a FIFO until the type is known; a FIFO is then read as it comes.
    const int fd = standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        if (!standard_input)
            close(fd);
        return false;
    }
    if (!standard_input && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file";
        close(fd);
        return false;
    }
    int input = fd;
    if (!standard_input && S_ISFIFO(st.st_mode)) {
        // Opened again, waiting for a writer: a FIFO opened without one reads as empty.
        close(fd);
        input = ::open(path.c_str(), O_RDONLY);
        if (input < 0) {
            error = std::strerror(errno);
            return false;
        }
    }
    contents.clear();
    char buffer[65536];
    bool ok = true;
    // A pipe may hand over less than was asked for, so a short read does not end the loop; only an
    // end, an error or the limit does.
    while (contents.size() < max_bytes) {
        const size_t want = std::min(sizeof buffer, max_bytes - contents.size());
        const ssize_t n = ::read(input, buffer, want);
        if (n < 0 && errno == EINTR)
            continue;
        // On an error, contents keeps what was read before it.
        if (n < 0) {
            error = std::strerror(errno);
            ok = false;
        }
        if (n <= 0)
            break;
        contents.append(buffer, size_t(n));
    }
    if (!standard_input)
        close(input);
    return ok;
}
