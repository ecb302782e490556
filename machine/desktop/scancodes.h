// What a PC keyboard sends for each key, as the last byte seen at the keyboard port.
#pragma once
#include <SDL_scancode.h>
#include <cstdint>

struct KeyPortBytes {
    uint8_t down; // last byte on key down (set 1 make code); 0: the key sends nothing
    uint8_t up;   // last byte on key up (break code); 0: the key sends nothing
};

// Keys a PC keyboard does not have give {0, 0}.
KeyPortBytes key_port_bytes(SDL_Scancode key);
