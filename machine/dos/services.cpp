// The platform operations over the real PC: DOS (int 21h), the VGA BIOS (int 10h), the VGA
// registers and the video memory. Keyboard, mouse and wait_retrace live with each program's
// main.
//
// Memory is reached flat: DS, ES and SS share one base (image_base) and DS and ES have
// 4 GiB limits, so a pointer is a 32-bit offset from image_base to any linear address.
#include "effect/effect.h"
#include "machine/dos/dos.h"
#include "machine/machine.h"

namespace {

constexpr uint16_t retrace_status_port = 0x3DA;
constexpr uint8_t in_vertical_retrace = 0x08;
constexpr uint16_t dac_write_index_port = 0x3C8;
constexpr uint16_t dac_data_port = 0x3C9;

uint16_t text_length(const char* text) {
    uint16_t n = 0;
    while (text[n] != '\0')
        n++;
    return n;
}

// int 21h with a buffer in DS:DX; ax, bx and cx as given. Returns AX; carry in failed.
uint16_t dos_call_with_buffer(uint16_t ax, uint16_t bx, uint16_t cx, const void* buffer,
                              bool* failed) {
    const FarAddress at = far_address(buffer);
    bool carry;
    asm volatile("pushw %%ds\n\t"
                 "mov %%si, %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 : "+a"(ax), "=@ccc"(carry), "+b"(bx), "+c"(cx)
                 : "S"(at.segment), "d"(at.offset)
                 : "memory");
    *failed = carry;
    return ax;
}

} // namespace

void wait_for_retrace_start() {
    while (in_port(retrace_status_port) & in_vertical_retrace) {
    }
    while (!(in_port(retrace_status_port) & in_vertical_retrace)) {
    }
}

FarAddress far_address(const void* pointer) {
    const uint32_t linear =
        image_base + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
    return {static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 15)};
}

// --- Display ---

void set_video_mode(uint16_t mode) {
    // Some video BIOSes do not keep every register; keep them all.
    asm volatile("pushal\n\t"
                 "pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "int $0x10\n\t"
                 "popw %%es\n\t"
                 "popw %%ds\n\t"
                 "popal"
                 :
                 : "a"(static_cast<uint16_t>(mode & 0xFF)) // AH = 00h: set mode
                 : "memory");
}

void upload_palette() {
    asm volatile("cli" ::: "memory");
    wait_for_retrace_start();
    out_port(dac_write_index_port, 0);
    for (uint16_t i = 0; i < palette_bytes; i++)
        out_port(dac_data_port, palette_buffer[i]);
    asm volatile("sti" ::: "memory");
}

// --- Memory ---

uint8_t* segment_memory(uint16_t segment) {
    // BIOS and DOS services may have switched modes since the last frame and left 64 KiB
    // limits; the limit fault handler would repair that too, but this is cheaper.
    enter_flat_segments();
    const uint32_t linear = static_cast<uint32_t>(segment) << 4;
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(linear - image_base));
}

uint16_t dos_allocate(uint16_t paragraphs) {
    uint16_t ax = 0x4800;
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed), "+b"(paragraphs) : : "memory");
    return failed ? 0 : ax;
}

void dos_free(uint16_t segment) {
    uint16_t ax = 0x4900;
    asm volatile("pushw %%es\n\t"
                 "mov %%dx, %%es\n\t"
                 "int $0x21\n\t"
                 "popw %%es"
                 : "+a"(ax)
                 : "d"(segment)
                 : "cc", "memory");
}

// --- Files ---

bool dos_open_read_write(const char* name, uint16_t* handle) {
    bool failed;
    const uint16_t ax = dos_call_with_buffer(0x3D02, 0, 0, name, &failed);
    if (failed)
        return false;
    *handle = ax;
    return true;
}

void dos_read(uint16_t handle, uint8_t* destination, uint16_t count) {
    bool failed;
    dos_call_with_buffer(0x3F00, handle, count, destination, &failed);
}

void dos_close(uint16_t handle) {
    uint16_t ax = 0x3E00;
    asm volatile("int $0x21" : "+a"(ax), "+b"(handle) : : "cc", "memory");
}

bool dos_create(const char* name, uint16_t* handle) {
    bool failed;
    const uint16_t ax = dos_call_with_buffer(0x3C00, 0, 0, name, &failed); // CX = 0: normal
    if (failed)
        return false;
    *handle = ax;
    return true;
}

uint16_t dos_write(uint16_t handle, const void* source, uint16_t count) {
    bool failed;
    const uint16_t written = dos_call_with_buffer(0x4000, handle, count, source, &failed);
    return failed ? 0 : written;
}

void dos_delete(const char* name) {
    bool failed;
    dos_call_with_buffer(0x4100, 0, 0, name, &failed);
}

bool dos_rename(const char* from, const char* to) {
    // int 21h/56h: old name in DS:DX, new name in ES:DI.
    const FarAddress old_name = far_address(from);
    const FarAddress new_name = far_address(to);
    uint16_t ax = 0x5600;
    bool failed;
    asm volatile("pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "mov %%si, %%ds\n\t"
                 "mov %%cx, %%es\n\t"
                 "int $0x21\n\t"
                 "popw %%es\n\t"
                 "popw %%ds"
                 : "+a"(ax), "=@ccc"(failed)
                 : "S"(old_name.segment), "d"(old_name.offset), "c"(new_name.segment),
                   "D"(new_name.offset)
                 : "memory");
    return !failed;
}

// --- Process ---

void dos_write_stdout(const char* text) {
    const uint16_t length = text_length(text);
    if (length != 0)
        dos_write(1, text, length);
}

void dos_exit(uint8_t status) {
    status = before_exit(status);
    remove_handlers();
    asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | status)) : "memory");
    __builtin_unreachable();
}
