/*
 * Output happens in two stages. Planning inspects a path and fills in an OutputTarget without
 * creating anything, so that several targets can be compared for clashes and free space before
 * work starts. An OutputFile then carries one target out through open(), write() and commit(), in
 * that order. Files are built under a temporary name beside their destination and get the real
 * name in commit(); streams are written directly. An OutputFile destroyed without a commit removes
 * its temporary.
 */
#include "tool/output_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "tool/cleanup.h"

namespace {

// "a/b.png" gives "a", "b.png" gives "." and "/b.png" gives "/", so the result can always be
// passed to stat().
std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Fills in a target that does not exist yet: its folder must.
bool plan_new(const std::string& path, OutputTarget& target, std::string& error) {
    const std::string folder = folder_of(path);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) {
        error = std::string("cannot write there: ") + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = "cannot write there: " + folder + " is not a folder";
        return false;
    }
    target.kind = OutputKind::new_file;
    target.file_path = path;
    // A file still to be made has no inode, so its folder's stands in, together with the name.
    // "out.png" and "./out.png" thus come out as the same target.
    target.device = st.st_dev;
    target.inode = st.st_ino;
    target.name = name_of(path);
    target.space_folder = folder;
    return true;
}

// What an existing path names, links followed; false with error set for a link to nothing.
bool follow(const std::string& path, const struct stat& link, struct stat& st, std::string& error) {
    if (!S_ISLNK(link.st_mode)) {
        st = link;
        return true;
    }
    if (stat(path.c_str(), &st) != 0) {
        error = errno == ENOENT ? "is a symbolic link to nothing (never replaced)"
                                : std::string("cannot follow the link: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// Falls back to the path as given when it cannot be resolved.
std::string real_path(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Units are decimal, and kilobytes are rounded up, so that 1 byte reads as 1 KB and 1,001 bytes as
// 2 KB.
std::string amount(uint64_t bytes) {
    char text[32];
    if (bytes >= 1'000'000'000)
        std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
    else if (bytes >= 1'000'000)
        std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    else
        std::snprintf(text, sizeof text, "%llu KB", (unsigned long long)(bytes + 999) / 1000);
    return text;
}

} // namespace

// write() may take only part of the data, so this goes on from where it stopped. On failure errno
// is left as write() set it, for the caller to report; with n = 0 nothing is called and the result
// is true.
bool write_all(int fd, const uint8_t* data, size_t n) {
    while (n > 0) {
        const ssize_t done = ::write(fd, data, n);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += done;
        n -= size_t(done);
    }
    return true;
}

mode_t process_umask() {
    // umask() can only be read by setting it, so the old mask is put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// force matters only for an existing regular file: it does not open the way to folders, sockets or
// block devices.
bool plan_file_output(const std::string& path, bool force, OutputTarget& target,
                      std::string& error) {
    target = OutputTarget{};
    target.path = path;
    if (path == "-") {
        target.kind = OutputKind::stream;
        target.name = "-";
        return true;
    }
    if (path.empty()) {
        error = "an empty file name";
        return false;
    }
    struct stat link;
    // lstat() sees a link itself. With stat(), a link to nothing would give ENOENT and pass for a
    // new file.
    if (lstat(path.c_str(), &link) != 0) {
        if (errno != ENOENT) {
            error = std::strerror(errno);
            return false;
        }
        return plan_new(path, target, error);
    }
    struct stat st;
    if (!follow(path, link, st, error))
        return false;
    // For an existing path the identity is that of the file itself, after links, and the name
    // stays empty: two paths that lead to one file then compare equal.
    target.device = st.st_dev;
    target.inode = st.st_ino;
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
        target.kind = OutputKind::stream;
        target.file_path = path;
        return true;
    }
    if (S_ISDIR(st.st_mode)) {
        error = "is a directory";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISBLK(st.st_mode)    ? "is a block device (never written)"
                : S_ISSOCK(st.st_mode) ? "is a socket (never written)"
                                       : "is not a regular file (never written)";
        return false;
    }
    if (!force) {
        error = "already exists (--force replaces it)";
        return false;
    }
    target.kind = OutputKind::existing_file;
    // With a link resolved, the rename in commit() replaces the file it points to and the link
    // stays.
    target.file_path = S_ISLNK(link.st_mode) ? real_path(path) : path;
    target.space_folder = folder_of(target.file_path);
    return true;
}

bool plan_folder_output(const std::string& path, bool force, OutputTarget& target,
                        std::string& error) {
    target = OutputTarget{};
    target.path = path;
    if (path == "-" || path.empty()) {
        error = "a folder of frames needs a folder name";
        return false;
    }
    std::string trimmed = path;
    // "out//" becomes "out", while "/" stays as it is. With a slash at the end, lstat() would
    // follow a link, and name_of() would return an empty name.
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    struct stat link;
    if (lstat(trimmed.c_str(), &link) != 0) {
        if (errno != ENOENT) {
            error = std::strerror(errno);
            return false;
        }
        // A folder still to be made is planned as a new file is, by its parent, and also gets the
        // kind new_file.
        return plan_new(trimmed, target, error);
    }
    struct stat st;
    if (!follow(trimmed, link, st, error))
        return false;
    if (!S_ISDIR(st.st_mode)) {
        error = "exists and is not a folder";
        return false;
    }
    DIR* dir = opendir(trimmed.c_str());
    if (!dir) {
        error = std::strerror(errno);
        return false;
    }
    // Opened with force too, so that a folder that cannot be read is refused here.
    bool empty = true;
    while (!force && empty) {
        const dirent* entry = readdir(dir);
        if (!entry)
            break;
        // The first entry other than "." and ".." ends the loop; with force the loop does not run
        // and empty stays true.
        empty = std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0;
    }
    closedir(dir);
    if (!empty) {
        error = "is a folder that is not empty (--force replaces the frame-*.png files in it)";
        return false;
    }
    target.kind = OutputKind::folder;
    target.file_path = S_ISLNK(link.st_mode) ? real_path(trimmed) : trimmed;
    target.device = st.st_dev;
    target.inode = st.st_ino;
    target.space_folder = target.file_path;
    return true;
}

// Returns the indices of the first clashing pair, the earlier target first, or a default
// SharedOutput when there is none.
SharedOutput shared_output(const std::vector<OutputTarget>& targets) {
    for (size_t i = 0; i < targets.size(); i++)
        for (size_t j = 0; j < i; j++)
            if (targets[i].device == targets[j].device && targets[i].inode == targets[j].inode &&
                targets[i].name == targets[j].name)
                return {int(j), int(i)};
    return {};
}

bool outputs_fit(const std::vector<OutputTarget>& targets, std::string& failed,
                 std::string& error) {
    struct Need {
        std::string path, folder;
        uint64_t bytes = 0, files = 0;
    };
    // Needs are added up per file system, since outputs that fit one by one may not fit together:
    // two of 600 MB with 1 GB free are refused. An error names the first target planned there.
    std::map<dev_t, Need> by_file_system;
    for (const OutputTarget& t : targets) {
        if (t.kind == OutputKind::stream || t.space_folder.empty())
            continue;
        struct stat st;
        if (stat(t.space_folder.c_str(), &st) != 0)
            continue; // the write itself will say why
        Need& need = by_file_system[st.st_dev];
        if (need.path.empty()) {
            need.path = t.path;
            need.folder = t.space_folder;
        }
        need.bytes += t.bytes;
        need.files += t.files;
    }
    for (const auto& [device, need] : by_file_system) {
        struct statvfs fs;
        if (statvfs(need.folder.c_str(), &fs) != 0)
            continue;
        // Each file may waste up to a block at its end.
        const uint64_t bytes = need.bytes + need.files * fs.f_frsize;
        // f_bavail counts the blocks open to ordinary users, in units of f_frsize. The space of a
        // file about to be replaced is not credited, because it stays until the new one is
        // complete.
        const uint64_t free_bytes = uint64_t(fs.f_bavail) * fs.f_frsize;
        if (bytes > free_bytes) {
            failed = need.path;
            error = "not enough free space (the run writes up to " + amount(bytes) + " there; " +
                    amount(free_bytes) + " free)";
            return false;
        }
        // Some file systems have no fixed number of inodes and report a total of 0; the check is
        // skipped for them.
        if (fs.f_files != 0 && need.files > fs.f_favail) {
            failed = need.path;
            error = "not enough free inodes (the run makes " + std::to_string(need.files) +
                    " files there; room for " + std::to_string(fs.f_favail) + ")";
            return false;
        }
    }
    return true;
}

OutputFile::OutputFile(OutputTarget target) : target_(std::move(target)) {}

OutputFile::~OutputFile() {
    // Standard output belongs to the process and stays open.
    if (fd_ >= 0 && fd_ != STDOUT_FILENO)
        close(fd_);
    if (!committed_ && !temp_path_.empty()) {
        unlink(temp_path_.c_str());
        untrack_temporary(slot_);
    }
}

// Has to be called straight after the failing call, before another one changes errno. It returns
// false so that callers can return it directly.
bool OutputFile::fail() {
    error_ = std::strerror(errno);
    return false;
}

bool OutputFile::open() {
    // The capacity reserved here is the threshold that write() flushes at.
    buffer_.reserve(1 << 16);
    if (target_.kind == OutputKind::stream) {
        if (target_.path == "-") {
            fd_ = STDOUT_FILENO;
            return true;
        }
        // Written in place, as a shell's redirection would: neither created nor truncated.
        fd_ = ::open(target_.file_path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        return fd_ >= 0 || fail();
    }
    mode_t mode = 0644;
    struct stat st;
    // A replacement keeps the permissions of the file it replaces. A new file gets the usual ones:
    // with a umask of 022, 0666 becomes 0644.
    if (target_.kind == OutputKind::existing_file && stat(target_.file_path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode = 0666 & ~process_umask();
    }
    // In the destination's own folder, so that the rename stays within one file system. mkostemp()
    // fills in the X's in this string.
    std::string pattern = target_.file_path + ".tmp.XXXXXX";
    {
        // Listed for the signal handler before a signal can find it unlisted.
        SignalBlocker blocked;
        fd_ = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0)
            return fail();
        temp_path_ = pattern;
        slot_ = track_temporary_file(temp_path_);
    }
    // The temporary exists by now; as temp_path_ is set, the destructor unlinks it.
    if (slot_ < 0) {
        error_ = "too many temporary files";
        return false;
    }
    // mkostemp() creates the file readable and writable by its owner alone, so the mode has to be
    // set afterwards.
    fchmod(fd_, mode);
    return true;
}

// True may mean only that the bytes are buffered; an error in writing them can surface in a later
// write() or in commit(). With a capacity of 65,536 and 60,000 bytes waiting, 10,000 more first
// flush the 60,000 and are then buffered.
bool OutputFile::write(const void* data, size_t n) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (buffer_.size() + n <= buffer_.capacity()) {
        buffer_.insert(buffer_.end(), bytes, bytes + n);
        return true;
    }
    if (!write_all(fd_, buffer_.data(), buffer_.size()))
        return fail();
    buffer_.clear();
    // A block that would fill the buffer by itself goes straight out. The flush above has to come
    // first, to keep the bytes in order.
    if (n >= buffer_.capacity())
        return write_all(fd_, bytes, n) || fail();
    buffer_.insert(buffer_.end(), bytes, bytes + n);
    return true;
}

bool OutputFile::commit() {
    if (!write_all(fd_, buffer_.data(), buffer_.size()))
        return fail();
    buffer_.clear();
    if (target_.kind == OutputKind::stream) {
        committed_ = true;
        return true;
    }
    // The data is forced to disk before the file gets its real name, so that after a crash the
    // name does not stand for a file whose contents never arrived.
    if (fsync(fd_) != 0)
        return fail();
    const int fd = fd_;
    // Cleared before the close, so that the destructor does not close the same number again, even
    // if this close fails.
    fd_ = -1;
    if (close(fd) != 0)
        return fail();
    // Held until the return, so that no signal falls between giving the file its name and taking
    // the temporary off the list.
    SignalBlocker blocked;
    if (target_.kind == OutputKind::existing_file) {
        // rename() swaps the file in one step: a reader finds either the old contents or the new.
        if (std::rename(temp_path_.c_str(), target_.file_path.c_str()) != 0)
            return fail();
    } else if (link(temp_path_.c_str(), target_.file_path.c_str()) == 0) {
        // link() refuses a name that appeared since the plan, where rename() would replace it.
        unlink(temp_path_.c_str());
    } else if (errno == EEXIST) {
        error_ = "appeared while the run wrote it (kept; --force replaces it)";
        return false;
    } else if (std::rename(temp_path_.c_str(), target_.file_path.c_str()) != 0) {
        // A file system without hard links: the plan's check has to do.
        return fail();
    }
    untrack_temporary(slot_);
    // From here on the destructor leaves the file alone.
    committed_ = true;
    return true;
}

// Returns an exit status, 0 or 1, and reports a failure itself. On failure, out removes its
// temporary as it goes out of scope.
int write_output(const OutputTarget& target, const std::vector<uint8_t>& bytes) {
    OutputFile out(target);
    if (!out.open() || !out.write(bytes.data(), bytes.size()) || !out.commit()) {
        std::fprintf(stderr, "ripple-tool: %s: %s\n", target.path.c_str(), out.error().c_str());
        return 1;
    }
    return 0;
}
