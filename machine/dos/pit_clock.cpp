// A clock in PIT ticks (1,193,182 a second) for timing RIPREC's passes: the BIOS tick count
// at 0040:006Ch, which int 08h raises once every 65,536 PIT ticks, and the count of PIT
// channel 0 within that tick. The BIOS runs channel 0 as a square wave, whose count runs down
// twice per tick; while the clock runs, channel 0 is a rate generator with the same divisor
// instead, whose count runs down once, so the BIOS clock keeps its rate.
#include "machine/dos/dos.h"

namespace {

constexpr uint16_t pit_channel0_port = 0x40;
constexpr uint16_t pit_command_port = 0x43;
constexpr uint16_t pic_command_port = 0x20;
constexpr uint8_t channel0_rate_generator = 0x34; // channel 0, low then high byte, mode 2
constexpr uint8_t channel0_square_wave = 0x36;    // the same in mode 3
constexpr uint8_t channel0_latch = 0x00;
constexpr uint8_t read_request_register = 0x0A; // OCW3: the next read gives the pending IRQs
constexpr uint32_t bios_tick_count_address = 0x46C;

inline uint32_t disable_interrupts() {
    uint32_t flags;
    asm volatile("pushfl\n\t"
                 "cli\n\t"
                 "popl %0"
                 : "=r"(flags)
                 :
                 : "memory");
    return flags;
}

inline void restore_interrupts(uint32_t flags) {
    asm volatile("pushl %0\n\t"
                 "popfl"
                 :
                 : "r"(flags)
                 : "memory", "cc");
}

// Divisor 0 is 65,536, the BIOS's own: one tick every 54.9 ms.
void set_channel0_mode(uint8_t command) {
    const uint32_t flags = disable_interrupts();
    out_port(pit_command_port, command);
    out_port(pit_channel0_port, 0);
    out_port(pit_channel0_port, 0);
    restore_interrupts(flags);
}

} // namespace

void start_pit_clock() {
    set_channel0_mode(channel0_rate_generator);
}

void stop_pit_clock() {
    set_channel0_mode(channel0_square_wave);
}

uint32_t pit_clock_ticks() {
    // Our segment's base is image_base, so this offset reaches linear address 46Ch.
    const auto* bios_ticks =
        reinterpret_cast<const volatile uint32_t*>(bios_tick_count_address - image_base);
    const uint32_t flags = disable_interrupts();
    out_port(pit_command_port, channel0_latch);
    const uint8_t low = in_port(pit_channel0_port);
    const uint8_t high = in_port(pit_channel0_port);
    uint32_t ticks = *bios_ticks;
    out_port(pic_command_port, read_request_register);
    const bool tick_pending = (in_port(pic_command_port) & 0x01) != 0;
    restore_interrupts(flags);

    // The count runs down from 65,536 (read as 0) to 1.
    const uint16_t into_tick = static_cast<uint16_t>(0u - (low | high << 8));
    // A tick that has begun while interrupts were off is not counted by the BIOS yet.
    if (tick_pending && into_tick < 0x8000)
        ticks++;
    // The BIOS starts its count again at midnight; a run across midnight times nonsense.
    return ticks * 65536u + into_tick;
}
