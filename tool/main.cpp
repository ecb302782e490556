/*
 * Picks the subcommand named by the first argument and returns its result as the exit status.
 * Signal handling is set up once, before a command runs, so that it covers the temporary files of
 * whichever is chosen. A missing or unknown command prints the usage to stderr and gives status 2.
 */
#include <csignal>
#include <cstdio>
#include <cstring>

#include "tool/cleanup.h"
#include "tool/tool.h"

#ifndef RIPPLE_VERSION
#error "RIPPLE_VERSION names the release (the build passes CMake's PROJECT_VERSION)"
#endif

namespace {

const char* const usage =
    "usage: ripple-tool COMMAND [OPTIONS]\n"
    "\n"
    "commands:\n"
    "  import   turn an image (PNG, JPEG, GIF, BMP, ...) into a picture file\n"
    "  export   write a picture file as a PNG\n"
    "  render   run the demo on a scripted machine and write its frames\n"
    "  sample   draw the bundled picture\n"
    "  icon     write a square icon of the demo\n"
    "\n"
    "Outputs: a new file, or with --force an existing one (a link to one: its target), is\n"
    "written beside it and renamed into place once complete; - (stdout), a FIFO or a\n"
    "character device is written in place; a folder, block device, socket or link to\n"
    "nothing is refused. SIGINT, SIGTERM and SIGHUP remove what a run had not finished.\n"
    "\n"
    "'ripple-tool COMMAND --help' describes a command; 'ripple-tool --version' prints the\n"
    "version.\n"
    "\n"
    "example: ripple-tool export assets/piccy.raw -o piccy.png\n";

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
};

// The dispatch reads this table, but the usage text does not: a new command needs a line in both.
const Command commands[] = {
    {"import", import_command}, {"render", render_command}, {"export", export_command},
    {"sample", sample_command}, {"icon", icon_command},
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    // Looked for only in first place; a --help after a command name is left to that command.
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::printf("%s", usage);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("ripple-tool %s\n", RIPPLE_VERSION);
        return 0;
    }
    // A reader that goes away is a failed write (status 1, temporaries removed), not a
    // signal that ends the run where it stands.
    std::signal(SIGPIPE, SIG_IGN);
    remove_temporaries_on_signals();
    // The program's and the command's names are dropped: for "ripple-tool icon -o a.png", argc is
    // 4 and the command gets 2 arguments, starting at "-o".
    for (const Command& command : commands)
        if (std::strcmp(argv[1], command.name) == 0)
            return command.run(argc - 2, argv + 2);
    std::fprintf(stderr, "ripple-tool: unknown command '%s'\n%s", argv[1], usage);
    return 2;
}
