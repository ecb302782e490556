#include <cstdio>
#include <cstring>

#include "app/program.h"

namespace {

const char* const usage =
    "usage: ripple [--help | --version]\n"
    "\n"
    "A picture seen through rings of a cosine wave that travel outward from the mouse\n"
    "pointer, full screen in 320 x 200 and 256 colours. It shows piccy.raw from the folder\n"
    "it is started in (ripple-tool import makes one from a photo). Esc ends it; Alt+Enter\n"
    "switches between full screen and a window. Other arguments are ignored.\n";

bool given(int argc, char** argv, const char* option) {
    for (int i = 1; i < argc; i++)
        if (std::strcmp(argv[i], option) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // The two a user asks before starting a full-screen program; the demo itself takes no
    // arguments and ignores any others.
    if (given(argc, argv, "--help")) {
        std::printf("%s", usage);
        return 0;
    }
    if (given(argc, argv, "--version")) {
        std::printf("ripple %s\n", RIPPLE_VERSION);
        return 0;
    }
    ripple_main();
}
