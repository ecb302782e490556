// Where an output goes, and writing it there.
//
// A path that names nothing yet, or a regular file (with --force), is written to a temporary
// file beside it that commit() renames into place: the output appears whole or not at all,
// and the temporary is removed on every exit, signals included. A symbolic link to a regular
// file is followed: its target is replaced, the link stays. "-" (standard output), a FIFO and
// a character device (or a link to one) are streams: written in place as the bytes come,
// never replaced. Anything else (a directory, a block device, a socket, a link to nothing)
// is refused.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

enum class OutputKind {
    new_file,      // nothing there yet
    existing_file, // a regular file, or a link to one
    stream,        // "-", a FIFO or a character device, or a link to one
    folder,        // an existing folder, or a link to one (for a folder of frames)
};

struct OutputTarget {
    std::string path;      // as given
    std::string file_path; // where it is written: the link's target for a link to a file
    OutputKind kind = OutputKind::new_file;
    // What it names, to tell two outputs on the same file apart: the file itself where it
    // exists, else its folder and name.
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;
    // The folder whose file system receives the bytes (none for a stream).
    std::string space_folder;
    uint64_t bytes = 0; // how much the run writes there, at most
    uint64_t files = 0; // how many files it makes there
};

// A single-file output (picture, PNG, GIF, raw frames): false with error set when the path
// names something that must not be written, or an existing file without force.
bool plan_file_output(const std::string& path, bool force, OutputTarget& target,
                      std::string& error);
// A folder of frames: it must not exist yet or be an empty folder; with force it may hold
// anything (its frame-*.png files are replaced, the rest stays).
bool plan_folder_output(const std::string& path, bool force, OutputTarget& target,
                        std::string& error);

// Writes all n bytes, through interruptions; false with errno set on an error.
bool write_all(int fd, const uint8_t* data, size_t n);
// The process's file mode creation mask (reading it means setting it, then back).
mode_t process_umask();

// Two outputs that share one file: the first output that shares its file with an earlier one
// (second) and the earliest of those (first); both -1 when each has its own.
struct SharedOutput {
    int first = -1, second = -1;
};
SharedOutput shared_output(const std::vector<OutputTarget>& targets);
// True when every file system has room for what the outputs write there; else false with
// failed set to the output to name and error to the reason ("not enough free space ...").
bool outputs_fit(const std::vector<OutputTarget>& targets, std::string& failed, std::string& error);

// One output file written as the target says. The temporary of a file is removed by the
// destructor unless commit() succeeded, and by the signal handler of cleanup.h.
class OutputFile {
  public:
    explicit OutputFile(OutputTarget target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool open();                            // false with error() set
    bool write(const void* data, size_t n); // false with error() set
    // A file: flush, sync, rename into place (an existing file only where the target was
    // planned as one). A stream: flush. False with error() set.
    bool commit();
    const std::string& error() const { return error_; }

  private:
    bool fail();
    OutputTarget target_;
    std::string temp_path_;
    int fd_ = -1;
    int slot_ = -1;
    bool committed_ = false;
    std::vector<uint8_t> buffer_;
    std::string error_;
};

// Writes bytes to a planned target. Returns the exit status (0, or 1 after a one-line
// message naming the output).
int write_output(const OutputTarget& target, const std::vector<uint8_t>& bytes);
