// Runs ripple-tool in a scratch directory of its own.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class ToolDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/ripple-tool-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    }
    std::vector<uint8_t> read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool exists(const std::string& name) const {
        struct stat st;
        return lstat(path(name).c_str(), &st) == 0;
    }
    // The names in dir, one per line, sorted; the tool's captured output (.stdout, .stderr)
    // is left out.
    std::string listing() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name[0] != '.')
                names.insert(name);
        }
        std::string text;
        for (const std::string& name : names)
            text += name + "\n";
        return text;
    }
    // Runs the tool in dir; returns its exit status, with stdout in out and stderr in err.
    // Standard input is input (a file in dir), or empty.
    int tool(const std::string& args, const std::string& input = "/dev/null") {
        const std::string command = "cd '" + dir + "' && " RIPPLE_TOOL " " + args + " >'" + dir +
                                    "/.stdout' 2>'" + dir + "/.stderr' <'" + input + "'";
        const int status = std::system(command.c_str());
        const auto o = read(".stdout"), e = read(".stderr");
        out.assign(o.begin(), o.end());
        err.assign(e.begin(), e.end());
        std::remove(path(".stdout").c_str());
        std::remove(path(".stderr").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Starts the tool in dir as its own process (signals at their defaults, stdout and
    // stderr to the files tool() reads); returns its process id.
    pid_t start_tool(const std::string& args) const {
        const std::string command = "cd '" + dir + "' && exec " RIPPLE_TOOL " " + args + " >'" +
                                    dir + "/.stdout' 2>'" + dir + "/.stderr' </dev/null";
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }
    std::string dir, out, err;
};
