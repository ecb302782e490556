// The keyboard port and the mouse driver, from the window system's events; the events about
// the window itself go on to the window, the machine's own keys (Alt+Enter, F11, F12) and a
// file dropped on the window to what they ask for.
#include <SDL.h>

#include "effect/effect.h"
#include "machine/desktop/capture.h"
#include "machine/desktop/picture_file.h"
#include "machine/desktop/scancodes.h"
#include "machine/desktop/system.h"
#include "machine/desktop/window.h"
#include "machine/hosted/key_port.h"
#include "machine/machine.h"

namespace {

constexpr uint8_t esc_make_code = 0x01;

hosted::KeyPort key_port;
bool close_requested = false;
bool alt_enter_held = false; // its Enter is the toggle's, not the program's

bool pointer_moved = false;
int pointer_x = 0;
int pointer_y = 0;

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
    // The machine's keys, not the program's: their make and break codes never reach the port.
    if (key == SDL_SCANCODE_F11 || key == SDL_SCANCODE_F12) {
        if (event.type != SDL_KEYDOWN || event.repeat)
            return;
        if (key == SDL_SCANCODE_F11)
            desktop::toggle_full_screen();
        else if (event.keysym.mod & KMOD_SHIFT)
            desktop::record_loop();
        else
            desktop::save_still();
        return;
    }
    // A held key's repeats bring nothing new: the port reads its make code until it is let go.
    if (event.repeat)
        return;
    const KeyPortBytes bytes = key_port_bytes(key);
    const uint8_t byte = event.type == SDL_KEYDOWN ? bytes.down : bytes.up;
    if (byte != 0)
        key_port.deliver(byte);
}

// The window appearing under the pointer is reported as a motion to where the pointer was,
// which is not one.
void on_pointer_motion(const SDL_MouseMotionEvent& motion) {
    const desktop::PointerStart start = desktop::pointer_start();
    if (!pointer_moved && start.known && motion.x == start.x && motion.y == start.y)
        return;
    pointer_moved = true;
    pointer_x = motion.x;
    pointer_y = motion.y;
}

void take_events() {
    if (!desktop::window_open())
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
            on_pointer_motion(event.motion);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                close_requested = true;
            else
                desktop::window_event(event.window);
            break;
        case SDL_DROPFILE:
            desktop::picture_dropped(event.drop.file);
            SDL_free(event.drop.file);
            break;
        case SDL_RENDER_TARGETS_RESET:
            desktop::renderer_reset(false);
            break;
        case SDL_RENDER_DEVICE_RESET:
            desktop::renderer_reset(true);
            break;
        default:
            break;
        }
    }
}

} // namespace

// A close request or a stop signal holds Esc down, so the run ends the normal way.
uint8_t read_key_port() {
    take_events();
    const uint8_t byte = key_port.poll();
    if (desktop::stop_requested() || close_requested)
        return esc_make_code;
    return byte;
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
