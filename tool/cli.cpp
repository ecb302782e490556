#include "tool/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "tool/atomic_file.h"

int bad_arguments(const char* command, const std::string& why, const char* usage) {
    std::fprintf(stderr, "ripple-tool %s: %s\n%s", command, why.c_str(), usage);
    return 2;
}

int file_error(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "ripple-tool: %s: %s\n", path.c_str(), why.c_str());
    return 1;
}

bool parse_number(const char* text, long min, long max, long& value) {
    if (*text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (*end != '\0' || errno != 0 || v < min || v > max)
        return false;
    value = v;
    return true;
}

int write_output(const std::string& path, const std::vector<uint8_t>& bytes, bool replace) {
    AtomicFile out(path);
    if (!out.open() || !out.write(bytes.data(), bytes.size()) || !out.commit(replace))
        return file_error(path, out.error());
    return 0;
}

bool output_exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}
