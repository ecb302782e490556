// The program shell: start-up, frame loop, shut-down, the two blocks and the picture file.
#pragma once
#include <stdint.h>

// The whole program; each target's main() is this one call. Ends the process.
[[noreturn]] void ripple_main();

void init_effect();
void release_blocks();
uint16_t alloc_block(uint16_t paragraphs);
void free_block(uint16_t segment);
void load_picture();

// Prints message, gives back whatever blocks are held, ends with status 10.
[[noreturn]] void fail_start(const char* message);
