// Keyboard port and mouse driver from window-system events.
#include <SDL.h>

#include "effect/effect.h"
#include "machine/desktop/desktop.h"
#include "machine/desktop/scancodes.h"
#include "machine/machine.h"

namespace {

constexpr uint8_t esc_make_code = 0x01;

bool close_requested = false;
uint8_t key_port = 0;
bool alt_enter_held = false; // its Enter is the toggle's, not the program's

bool pointer_moved = false;
int pointer_x = 0;
int pointer_y = 0;
// Where the pointer was when the window opened: the window appearing under it is reported
// as a motion to there, which is not one.
bool pointer_start_known = false;
int pointer_start_x = 0;
int pointer_start_y = 0;

bool is_enter(SDL_Scancode key) {
    return key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER;
}

void on_key(const SDL_KeyboardEvent& event) {
    const SDL_Scancode key = event.keysym.scancode;
    if (event.type == SDL_KEYDOWN && is_enter(key) && (event.keysym.mod & KMOD_ALT)) {
        if (!event.repeat)
            desktop::toggle_full_screen();
        alt_enter_held = true;
        return;
    }
    if (event.type == SDL_KEYUP && is_enter(key) && alt_enter_held) {
        alt_enter_held = false;
        return;
    }
    const KeyPortBytes bytes = key_port_bytes(key);
    const uint8_t byte = event.type == SDL_KEYDOWN ? bytes.down : bytes.up;
    if (byte != 0)
        key_port = byte;
}

} // namespace

namespace desktop {

void note_pointer_start(int x, int y) {
    pointer_start_known = true;
    pointer_start_x = x;
    pointer_start_y = y;
}

void pump_events() {
    if (!display_open())
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            close_requested = true;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            on_key(event.key);
            break;
        case SDL_MOUSEMOTION:
            if (!pointer_moved && pointer_start_known && event.motion.x == pointer_start_x &&
                event.motion.y == pointer_start_y)
                break;
            pointer_moved = true;
            pointer_x = event.motion.x;
            pointer_y = event.motion.y;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                close_requested = true;
            else
                on_window_event(event.window);
            break;
        case SDL_RENDER_TARGETS_RESET:
            on_render_reset(false);
            break;
        case SDL_RENDER_DEVICE_RESET:
            on_render_reset(true);
            break;
        default:
            break;
        }
    }
}

} // namespace desktop

// A close request or a stop signal holds Esc down, so the run ends the normal way.
uint8_t read_key_port() {
    desktop::pump_events();
    if (desktop::stop_requested() || close_requested)
        return esc_make_code;
    return key_port;
}

void read_mouse() {
    if (!pointer_moved) { // a freshly reset driver puts the pointer in the middle
        mouse_x = 320;
        mouse_y = 100;
        return;
    }
    const MouseUnits at = desktop::pointer_units(pointer_x, pointer_y);
    mouse_x = at.x;
    mouse_y = at.y;
}
