// Pieces of the DOS target shared by its files, beyond machine/machine.h.
#pragma once
#include <stdint.h>

// Provided by start.S.
extern "C" {
extern uint32_t image_base;       // linear address of our segment (CS = DS = ES = SS)
extern uint16_t psp_segment;      // the program segment prefix
extern uint8_t command_tail[128]; // copy of PSP:80h: length byte, text, carriage return
void enter_flat_segments();       // 4 GiB limits on DS, ES, FS and GS (again)
void remove_handlers();           // gives back the interrupt vectors start.S hooked
}

// A real-mode address: what DOS wants in DS:DX for a buffer.
struct FarAddress {
    uint16_t segment;
    uint16_t offset;
};
FarAddress far_address(const void* pointer);

// File services beyond the ones the demo uses (int 21h/3Ch, 40h, 41h, 56h).
bool dos_create(const char* name, uint16_t* handle);
uint16_t dos_write(uint16_t handle, const void* source, uint16_t count); // bytes written
void dos_delete(const char* name);
bool dos_rename(const char* from, const char* to);

// A byte from an I/O port, and one to it.
inline uint8_t in_port(uint16_t port) {
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

inline void out_port(uint16_t port, uint8_t value) {
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

// Returns at the start of the next vertical retrace (each program's wait_retrace).
void wait_for_retrace_start();

// A clock of PIT ticks (1,193,182 a second), for timing (pit_clock.cpp). While it runs, PIT
// channel 0 counts in the rate generator mode; stop it before the program ends.
void start_pit_clock();
void stop_pit_clock();
uint32_t pit_clock_ticks();

// Formatted text on standard output: %s, %u (unsigned), %c and %% only.
void print_format(const char* format, ...);

// Called by dos_exit before the process ends; returns the exit status to end with.
uint8_t before_exit(uint8_t status);
