// An output file that appears whole or not at all: written to a temporary file beside
// the target, then renamed over it.
#pragma once
#include <cstdio>
#include <string>

class AtomicFile {
  public:
    explicit AtomicFile(std::string path);
    ~AtomicFile(); // removes the temporary file unless commit() succeeded
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open();                            // false with error() set
    bool write(const void* data, size_t n); // false with error() set
    // Flush, sync, rename; false with error() set. Without replace, an existing file at the
    // path is kept and commit() fails.
    bool commit(bool replace = true);
    const std::string& error() const { return error_; }
    std::FILE* stream() { return file_; }

  private:
    std::string path_;
    std::string temp_path_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
    std::string error_;
};

// Reads a regular file, at most max_bytes of it; false with error set to the reason.
bool read_file_start(const std::string& path, size_t max_bytes, std::string& contents,
                     std::string& error);
