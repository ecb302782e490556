/*
 * Runs a program as a child process and collects its output through two pipes, one each for
 * standard output and standard error. The constructor forks and execs; wait then alternates
 * between checking for the exit and reading the pipes, so a child that writes a lot does not block
 * on a full pipe. What has been gathered stays in result_ across calls, and a descriptor of -1
 * marks a closed pipe.
 */
#include "tests/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

Child::Child(const Launch& launch) {
    int out[2], err[2];
    // Close-on-exec drops the original descriptors at exec; the copies dup2 makes do not inherit
    // the flag and survive.
    if (pipe2(out, O_CLOEXEC) != 0)
        return;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    std::vector<char*> argv;
    for (const std::string& a : launch.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        const int null_in = open("/dev/null", O_RDONLY);
        if (null_in >= 0)
            dup2(null_in, STDIN_FILENO);
        for (const auto& [name, value] : launch.env) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        // After the environment and before exec, so a relative program path is resolved in the new
        // directory.
        if (!launch.directory.empty() && chdir(launch.directory.c_str()) != 0)
            _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held a write end, read could never report the end of the output.
    close(out[1]);
    close(err[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
    if (pid_ < 0) {
        close(out_fd_);
        close(err_fd_);
        out_fd_ = err_fd_ = -1;
    }
}

Child::~Child() {
    kill_now();
    if (out_fd_ >= 0)
        close(out_fd_);
    if (err_fd_ >= 0)
        close(err_fd_);
}

void Child::read_available(int timeout_ms) {
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (poll(fds, 2, timeout_ms) <= 0)
        return;
    char buffer[4096];
    for (int i = 0; i < 2; i++) {
        // POLLHUP may come without POLLIN once the writer is gone; the read then gives 0 and
        // closes our end. poll ignores a descriptor of -1.
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
            continue;
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
            (i == 0 ? result_.out : result_.err).append(buffer, static_cast<size_t>(n));
        } else if (n == 0) { // its end of the pipe is closed
            close(fds[i].fd);
            (i == 0 ? out_fd_ : err_fd_) = -1;
        }
    }
}

Ended Child::wait(std::chrono::milliseconds limit) {
    // A reaped pid may be reused, so it is not waited for again.
    if (pid_ <= 0 || result_.ended)
        return result_;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            result_.ended = true;
            if (WIFEXITED(status))
                result_.status = WEXITSTATUS(status);
            else if (WIFSIGNALED(status))
                result_.signal = WTERMSIG(status);
            // What is left in the pipes; bounded, in case something else holds them open.
            for (int i = 0; i < 100 && (out_fd_ >= 0 || err_fd_ >= 0); i++)
                read_available(10);
            return result_;
        }
        // Tested after waitpid, so a limit of 0 still notices an exit, but reads nothing new from
        // a running child.
        if (std::chrono::steady_clock::now() >= deadline)
            return result_;
        if (out_fd_ >= 0 || err_fd_ >= 0)
            read_available(10);
        else
            usleep(10'000);
    }
}

void Child::kill_now() {
    if (pid_ <= 0 || result_.ended)
        return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    result_.ended = true;
    result_.signal = SIGKILL;
}

Ended run_program(const Launch& launch, std::chrono::milliseconds limit) {
    Child child(launch);
    if (!child.started())
        return {};
    Ended ended = child.wait(limit);
    if (!ended.ended)
        child.kill_now();
    // Copied before the kill, so ended stays false after a timeout.
    return ended;
}
