/*
 * Turns the command line into one choice: print the usage or the version and end, or run the
 * program, on a named picture if there is one. The arguments are gone through twice, first for the
 * two options and then for a file, so "ripple a.raw --help" prints the usage and never reads
 * a.raw. A named file is handed over before the program starts.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/program.h"
#include "machine/desktop/picture_file.h"
#include "machine/desktop/system.h"

namespace {

const char* const usage =
    "usage: ripple [FILE] | --help | --version\n"
    "\n"
    "A picture seen through rings of a cosine wave that travel outward from the mouse\n"
    "pointer, full screen in 320 x 200 and 256 colours. Esc ends it.\n"
    "\n"
    "  FILE       the picture to show instead of piccy.raw from the current folder: a\n"
    "             picture file, used as it is, or an image (JPEG, PNG, GIF, WebP,\n"
    "             TIFF, BMP, PNM, SVG; not on Windows), converted as ripple-tool\n"
    "             import does by default. One that cannot be read ends the run as a\n"
    "             missing piccy.raw does, with the reason on standard error.\n"
    "\n"
    "While it runs:\n"
    "  a file dropped on the window becomes the picture; one that cannot be read is\n"
    "             named on standard error and changes nothing\n"
    "  F12        saves the screen as ripple-YYYYMMDD-HHMMSS.png, 1600 x 1200 (4:3),\n"
    "             in the pictures folder (xdg-user-dir PICTURES, else the current)\n"
    "  Shift+F12  records the next 256 frames, one loop of the rings, as an animated\n"
    "             GIF of 320 x 240 beside it; a run ended meanwhile leaves no file\n"
    "  F11, Alt+Enter  switch between full screen and a window\n"
    "\n"
    "Arguments after FILE, and those starting with -, are ignored.\n";

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = desktop::command_line(argc, argv);
    const char* file = nullptr;
    // The two a user asks before starting a full-screen program come first; any other option
    // is ignored, as the program has always done.
    for (size_t i = 1; i < args.size(); i++) {
        if (args[i] == "--help") {
            std::printf("%s", usage);
            return 0;
        }
        if (args[i] == "--version") {
            std::printf("ripple %s\n", RIPPLE_VERSION);
            return 0;
        }
    }
    // The first argument that is neither empty nor starts with - is taken: from "-x a.raw b.raw"
    // it is a.raw. The pointer stays good because args lives, unchanged, until main ends.
    for (size_t i = 1; i < args.size() && !file; i++)
        if (!args[i].empty() && args[i][0] != '-')
            file = args[i].c_str();
    // Has to come before ripple_main: the file is read here, and the program's open of piccy.raw
    // is then answered from those bytes.
    if (file)
        desktop::use_picture_file(file);
    ripple_main();
}
