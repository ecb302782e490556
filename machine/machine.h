// Every platform operation the demo uses. Each target (desktop, scripted, DOS, browser)
// implements all of them; nothing else in app/ or effect/ touches the platform.
#pragma once
#include <stdint.h>

// Segment of the mode 13h video memory.
constexpr uint16_t video_segment = 0xA000;

// --- Display ---
// BIOS mode set (int 10h/00h): 13h clears the screen and loads the standard palette, 03h is text.
void set_video_mode(uint16_t mode);
// Returns at the start of the next vertical retrace (never in the middle of one).
void wait_retrace();
// Sends all 768 bytes of palette_buffer to the DAC at the start of a retrace.
void upload_palette();

// --- Input ---
// The last byte the keyboard controller delivered (port 60h): make code down, break code up.
uint8_t read_key_port();
// Mouse driver position (int 33h/03h) into mouse_x and mouse_y, in the driver's units.
void read_mouse();

// --- Memory ---
// The memory of a segment, to be indexed with 16-bit offsets; video_segment is the screen.
uint8_t* segment_memory(uint16_t segment);
// DOS allocate (int 21h/48h): segment of a new block of that many paragraphs, 0 when refused.
uint16_t dos_allocate(uint16_t paragraphs);
// DOS free (int 21h/49h) of the block at that segment; a refusal is not reported.
void dos_free(uint16_t segment);

// --- Files ---
// DOS open (int 21h/3Dh) with access code 2 (read and write); false when it fails.
bool dos_open_read_write(const char* name, uint16_t* handle);
// DOS read (int 21h/3Fh) of up to count bytes; what the file lacks is left untouched.
void dos_read(uint16_t handle, uint8_t* destination, uint16_t count);
// DOS close (int 21h/3Eh).
void dos_close(uint16_t handle);

// --- Process ---
// Writes a zero-terminated text to standard output; it has arrived before dos_exit returns.
void dos_write_stdout(const char* text);
// Ends the process with that exit status (int 21h/4Ch).
[[noreturn]] void dos_exit(uint8_t status);
