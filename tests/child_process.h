// Starting and watching other programs from a test: output captured, time limited.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct Launch {
    std::vector<std::string> argv;
    std::string directory;                                 // empty: the test's own
    std::map<std::string, std::optional<std::string>> env; // no value: removed
};

struct Ended {
    bool ended = false;   // false: still running when the time ran out
    int status = -1;      // exit status, or -1 when ended by a signal
    int signal = 0;       // the signal that ended it
    std::string out, err; // everything it wrote so far
};

class Child {
  public:
    explicit Child(const Launch& launch);
    ~Child(); // kills it if still running
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Waits at most that long for the end, reading its output meanwhile.
    Ended wait(std::chrono::milliseconds limit);
    void kill_now();

  private:
    void read_available(int timeout_ms);
    pid_t pid_ = -1;
    int out_fd_ = -1, err_fd_ = -1;
    Ended result_;
};

// Runs to the end (or is killed at the limit) and gives what it did.
Ended run_program(const Launch& launch, std::chrono::milliseconds limit);
