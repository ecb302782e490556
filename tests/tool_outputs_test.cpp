// Where ripple-tool's outputs may go: every kind of path for every command, runs cut short by
// a signal, the free-space check, two outputs on one file, and the argument conventions.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <thread>

#include "tests/tool_fixture.h"

namespace fs = std::filesystem;

namespace {

// Everything under a folder, hidden names included, with each file's size: what a run must
// leave as it found it.
std::string tree(const std::string& root) {
    std::set<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        if (name == ".stdout" || name == ".stderr")
            continue;
        const auto status = fs::symlink_status(entry.path());
        lines.insert(name + (fs::is_regular_file(status)
                                 ? " " + std::to_string(fs::file_size(entry.path()))
                             : fs::is_directory(status) ? "/"
                                                        : " (other)"));
    }
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Reads a FIFO from another thread until its writer closes it.
class FifoReader {
  public:
    explicit FifoReader(std::string fifo) : fifo_(std::move(fifo)) {
        thread_ = std::thread([this] {
            const int fd = ::open(fifo_.c_str(), O_RDONLY);
            if (fd < 0)
                return;
            uint8_t buffer[65536];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                bytes_.insert(bytes_.end(), buffer, buffer + n);
            close(fd);
        });
    }
    // What was read; a reader still waiting for a writer is let go with nothing.
    std::vector<uint8_t> finish() {
        const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
        thread_.join();
        return bytes_;
    }

  private:
    std::string fifo_;
    std::vector<uint8_t> bytes_;
    std::thread thread_;
};

class ToolOutputs : public ToolDirectory {
  protected:
    void SetUp() override {
        ToolDirectory::SetUp();
        std::vector<uint8_t> picture(64768);
        for (size_t i = 0; i < picture.size(); i++)
            picture[i] = uint8_t(i < 64000 ? i % 320 + i / 320 : i % 64);
        write("piccy.raw", picture);
        ASSERT_EQ(
            std::system(
                ("cd '" + dir + "' && convert -size 40x30 gradient:red-blue photo.png").c_str()),
            0);
    }
};

enum class Kind { missing, regular, link_to_file, fifo, link_to_fifo, folder };

struct KindCase {
    Kind kind;
    const char* name;
};
const KindCase kinds[] = {
    {Kind::missing, "missing"},
    {Kind::regular, "regular file"},
    {Kind::link_to_file, "link to a file"},
    {Kind::fifo, "FIFO"},
    {Kind::link_to_fifo, "link to a FIFO"},
    {Kind::folder, "empty folder"},
};

// Makes "out" the kind of thing asked for; a link's target is "target" (a file holding
// "old") or "pipe".
void make(Kind kind, const std::string& dir) {
    const std::string out = dir + "/out";
    if (kind == Kind::regular)
        std::ofstream(out) << "old";
    if (kind == Kind::link_to_file) {
        std::ofstream(dir + "/target") << "old";
        fs::create_symlink("target", out);
    }
    if (kind == Kind::fifo)
        mkfifo(out.c_str(), 0644);
    if (kind == Kind::link_to_fifo) {
        mkfifo((dir + "/pipe").c_str(), 0644);
        fs::create_symlink("pipe", out);
    }
    if (kind == Kind::folder)
        fs::create_directory(out);
}

TEST_F(ToolOutputs, EveryKindOfPathForEveryCommand) {
    struct Command {
        const char* args; // "out" is the output
        bool folder;      // a folder of frames
    };
    const Command commands[] = {
        {"import photo.png -o out", false},     {"sample -o out", false},
        {"export piccy.raw -o out", false},     {"icon piccy.raw -o out --size 16", false},
        {"render --frames 2 --raw out", false}, {"render --frames 2 --gif out", false},
        {"render --frames 2 --png out", true},
    };
    const std::string before = tree(dir);
    for (const Command& command : commands) {
        SCOPED_TRACE(command.args);
        // What the output holds when it is written where nothing was.
        ASSERT_EQ(tool(command.args), 0) << err;
        const auto reference = command.folder ? read("out/frame-00001.png") : read("out");
        ASSERT_FALSE(reference.empty());
        fs::remove_all(path("out"));
        for (const KindCase& k : kinds) {
            for (bool force : {false, true}) {
                SCOPED_TRACE(std::string(k.name) + (force ? ", --force" : ""));
                make(k.kind, dir);
                const bool stream = k.kind == Kind::fifo || k.kind == Kind::link_to_fifo;
                std::optional<FifoReader> reader;
                if (stream && !command.folder)
                    reader.emplace(path(k.kind == Kind::fifo ? "out" : "pipe"));
                const int status = tool(std::string(command.args) + (force ? " --force" : ""));
                const auto streamed = reader ? reader->finish() : std::vector<uint8_t>{};
                const auto out_status = fs::symlink_status(path("out"));
                if (command.folder) {
                    // Only a new or an empty folder takes the frames.
                    const bool takes = k.kind == Kind::missing || k.kind == Kind::folder;
                    EXPECT_EQ(status, takes ? 0 : 1) << err;
                    if (takes) {
                        EXPECT_EQ(read("out/frame-00001.png"), reference);
                    }
                } else if (k.kind == Kind::missing) {
                    EXPECT_EQ(status, 0) << err;
                    EXPECT_EQ(read("out"), reference);
                } else if (k.kind == Kind::regular || k.kind == Kind::link_to_file) {
                    // Replaced only with --force; a link stays a link, its target is replaced.
                    EXPECT_EQ(status, force ? 0 : 1) << err;
                    const std::string file = k.kind == Kind::regular ? "out" : "target";
                    const std::vector<uint8_t> old = {'o', 'l', 'd'};
                    EXPECT_EQ(read(file), force ? reference : old);
                } else if (stream) {
                    // Written in place as a stream, never replaced.
                    EXPECT_EQ(status, 0) << err;
                    EXPECT_EQ(streamed, reference);
                } else {
                    EXPECT_EQ(status, 1) << "a folder is not a file";
                    EXPECT_TRUE(fs::is_empty(path("out")));
                }
                if (status != 0) {
                    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
                }
                // Whatever out was, it is still that kind of thing.
                const fs::file_type was =
                    k.kind == Kind::link_to_file || k.kind == Kind::link_to_fifo
                        ? fs::file_type::symlink
                    : k.kind == Kind::fifo   ? fs::file_type::fifo
                    : k.kind == Kind::folder ? fs::file_type::directory
                                             : fs::file_type::regular;
                if (k.kind != Kind::missing) {
                    EXPECT_EQ(out_status.type(), was);
                }
                if (k.kind == Kind::link_to_fifo) {
                    EXPECT_TRUE(fs::is_fifo(path("pipe")));
                }
                EXPECT_EQ(listing().find(".tmp."), std::string::npos) << listing();
                for (const char* name : {"out", "target", "pipe"})
                    fs::remove_all(path(name));
            }
        }
        EXPECT_EQ(tree(dir), before) << "only the output was written";
    }
}

TEST_F(ToolOutputs, InterruptedRenderLeavesItsFolderAsItWas) {
    fs::create_directory(path("shots"));
    write("shots/notes.txt", {'k', 'e', 'e', 'p'});
    struct Case {
        const char* args;
        const char* temporary_in; // where the run's temporary appears
    };
    // Long runs, each of a few gigabytes at most, so that the free-space check lets them start.
    const Case cases[] = {
        // Frames into a folder that holds another file, and into a new folder.
        {"render --frames 100000 --png shots --force", "shots"},
        {"render --frames 100000 --png new-shots", "."},
        {"render --frames 30000 --gif ripple.gif --raw frames.raw", "."},
    };
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(strsignal(signal_number)) + ": " + c.args);
            const std::string before = tree(dir);
            const pid_t pid = start_tool(c.args);
            ASSERT_GT(pid, 0);
            // Until the run has written a few frames into its temporaries.
            bool writing = false;
            for (int wait = 0; wait < 3000 && !writing; wait++) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                for (const auto& entry : fs::directory_iterator(path(c.temporary_in))) {
                    const std::string name = entry.path().filename().string();
                    if (name.find(".tmp.") == std::string::npos)
                        continue;
                    std::error_code ignored;
                    writing = writing ||
                              (entry.is_directory()
                                   ? std::distance(fs::directory_iterator(entry.path(), ignored),
                                                   fs::directory_iterator()) >= 3
                                   : fs::file_size(entry.path(), ignored) > 3 * 64000);
                }
            }
            EXPECT_TRUE(writing) << "no temporary output appeared";
            kill(pid, signal_number);
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
                << "ended by " << (WIFSIGNALED(status) ? WTERMSIG(status) : -1) << ", exit "
                << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            EXPECT_EQ(tree(dir), before);
        }
    }
}

TEST_F(ToolOutputs, RunsThatCannotFitAreRefusedBeforeTheyStart) {
    const std::string before = tree(dir);
    // A hundred million frames: 6.4 TB of raw frames, or as many PNG files.
    for (const char* outputs : {"--raw huge.raw", "--png huge", "--gif huge.gif --scale 8"}) {
        EXPECT_EQ(tool(std::string("render --frames 100000000 ") + outputs), 1) << outputs;
        EXPECT_EQ(err.rfind("ripple-tool: huge", 0), 0u) << err;
        EXPECT_NE(err.find("not enough free"), std::string::npos) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        EXPECT_EQ(tree(dir), before) << outputs;
    }
}

TEST_F(ToolOutputs, TwoOutputsOnOneFileAreRefused) {
    write("a.raw", {1});
    fs::create_symlink("a.raw", path("b.raw"));
    const std::string before = tree(dir);
    for (const char* args :
         {"render --raw x --gif x", "render --raw x --gif ./x", "render --raw - --gif -",
          "render --raw a.raw --gif b.raw --force", "render --gif sub/../x --png x"}) {
        if (std::string(args).find("sub/") != std::string::npos)
            fs::create_directory(path("sub"));
        EXPECT_EQ(tool(args), 2) << args;
        EXPECT_NE(err.find("name the same file"), std::string::npos) << args << ": " << err;
        fs::remove_all(path("sub"));
        EXPECT_EQ(tree(dir), before) << args;
    }
}

TEST_F(ToolOutputs, ArgumentsAsUnixToolsTakeThem) {
    struct Case {
        const char* args;
        int status;
        const char* says; // the start of stderr
    };
    const Case cases[] = {
        {"render --frames", 2, "ripple-tool render: option '--frames' needs a value\n"},
        {"import photo.png -o", 2, "ripple-tool import: option '-o' needs a value\n"},
        {"render --bogus --raw x", 2, "ripple-tool render: unknown option '--bogus'\n"},
        {"render --force=yes --raw x", 2, "ripple-tool render: option '--force' takes no value\n"},
        {"render --frames 0 --gif x.gif", 2, "ripple-tool render: --gif needs --frames"},
        {"render -- --raw x", 2, "ripple-tool render: unexpected argument '--raw'\n"},
        {"export -- -o", 2, "ripple-tool export: -o OUT.png is required\n"},
    };
    const std::string before = tree(dir);
    for (const Case& c : cases) {
        EXPECT_EQ(tool(c.args), c.status) << c.args;
        EXPECT_EQ(err.rfind(c.says, 0), 0u) << c.args << ": " << err;
        EXPECT_EQ(tree(dir), before) << c.args;
    }
    // --name=value, and "--" before an operand that starts with a dash.
    ASSERT_EQ(tool("render --frames=2 --raw=two.raw"), 0) << err;
    EXPECT_EQ(read("two.raw").size(), 2u * 64000);
    fs::copy_file(path("photo.png"), path("-dash.png"));
    ASSERT_EQ(tool("import -o dash.raw -- -dash.png"), 0) << err;
    // "-": standard input and output.
    ASSERT_EQ(tool("import - -o -", "photo.png"), 0) << err;
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), read("dash.raw"));
    ASSERT_EQ(tool("render --picture - --frames 2 --raw -", "piccy.raw"), 0) << err;
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), read("two.raw"));
    // A FIFO as the input, its writer coming only after the tool has opened it.
    ASSERT_EQ(mkfifo(path("in.fifo").c_str(), 0644), 0);
    const auto photo = read("photo.png");
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Without blocking: a tool that has given up is no reader to wait for.
        int fd = -1;
        for (int tries = 0; tries < 500 && fd < 0; tries++) {
            fd = ::open(path("in.fifo").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (fd >= 0) {
            fcntl(fd, F_SETFL, 0);
            EXPECT_EQ(::write(fd, photo.data(), photo.size()), ssize_t(photo.size()));
            close(fd);
        }
    });
    EXPECT_EQ(tool("import in.fifo -o fifo.raw"), 0) << err;
    writer.join();
    EXPECT_EQ(read("fifo.raw"), read("dash.raw"));
}

} // namespace
