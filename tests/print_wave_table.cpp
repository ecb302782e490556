// Writes the desktop build's wave table (256 bytes) to standard output, so that the DOS
// build's table can be compared with it.
#include <cstdio>

#include "effect/effect.h"

int main() {
    build_wave_table();
    return std::fwrite(wave_table, 1, sizeof wave_table, stdout) == sizeof wave_table ? 0 : 1;
}
