// RIPPLE.EXE: the demo with the real keyboard controller, mouse driver and retrace.
#include "app/program.h"
#include "effect/effect.h"
#include "machine/dos/dos.h"
#include "machine/machine.h"

namespace {

constexpr uint16_t keyboard_data_port = 0x60;

// With no driver loaded the mouse vector may be 0000:0000 on some DOS versions; calling it
// would run the interrupt table as code. The position then simply stays where it is.
bool mouse_vector_set() {
    uint32_t vector;
    asm volatile("pushw %%es\n\t"
                 "xor %%ax, %%ax\n\t"
                 "mov %%ax, %%es\n\t"
                 "movl %%es:0x33 * 4, %%eax\n\t"
                 "popw %%es"
                 : "=a"(vector));
    return vector != 0;
}

} // namespace

uint8_t read_key_port() {
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(keyboard_data_port));
    return value;
}

void read_mouse() {
    if (!mouse_vector_set())
        return;
    uint16_t ax = 3;                     // get position and button status
    uint16_t cx = mouse_x, dx = mouse_y; // unchanged if the vector holds only an IRET
    asm volatile("push %%ebp\n\t"
                 "push %%esi\n\t"
                 "push %%edi\n\t"
                 "int $0x33\n\t"
                 "pop %%edi\n\t"
                 "pop %%esi\n\t"
                 "pop %%ebp"
                 : "+a"(ax), "+c"(cx), "+d"(dx)
                 :
                 : "bx", "cc", "memory");
    mouse_x = cx;
    mouse_y = dx;
}

void wait_retrace() {
    wait_for_retrace_start();
}

uint8_t before_exit(uint8_t status) {
    return status;
}

int main() {
    ripple_main();
}
