// What the keyboard controller and the mouse driver would report, from DOM events.

// PC scan codes (set 1) by KeyboardEvent.code. Keys that send an E0 prefix first are listed
// with their second byte, which is the last one the controller delivers.
const make_codes = {
    Escape: 0x01, Digit1: 0x02, Digit2: 0x03, Digit3: 0x04, Digit4: 0x05, Digit5: 0x06,
    Digit6: 0x07, Digit7: 0x08, Digit8: 0x09, Digit9: 0x0a, Digit0: 0x0b, Minus: 0x0c,
    Equal: 0x0d, Backspace: 0x0e, Tab: 0x0f,
    KeyQ: 0x10, KeyW: 0x11, KeyE: 0x12, KeyR: 0x13, KeyT: 0x14, KeyY: 0x15, KeyU: 0x16,
    KeyI: 0x17, KeyO: 0x18, KeyP: 0x19, BracketLeft: 0x1a, BracketRight: 0x1b, Enter: 0x1c,
    ControlLeft: 0x1d,
    KeyA: 0x1e, KeyS: 0x1f, KeyD: 0x20, KeyF: 0x21, KeyG: 0x22, KeyH: 0x23, KeyJ: 0x24,
    KeyK: 0x25, KeyL: 0x26, Semicolon: 0x27, Quote: 0x28, Backquote: 0x29, ShiftLeft: 0x2a,
    Backslash: 0x2b,
    KeyZ: 0x2c, KeyX: 0x2d, KeyC: 0x2e, KeyV: 0x2f, KeyB: 0x30, KeyN: 0x31, KeyM: 0x32,
    Comma: 0x33, Period: 0x34, Slash: 0x35, ShiftRight: 0x36, NumpadMultiply: 0x37,
    AltLeft: 0x38, Space: 0x39, CapsLock: 0x3a,
    F1: 0x3b, F2: 0x3c, F3: 0x3d, F4: 0x3e, F5: 0x3f, F6: 0x40, F7: 0x41, F8: 0x42, F9: 0x43,
    F10: 0x44, NumLock: 0x45, ScrollLock: 0x46,
    Numpad7: 0x47, Numpad8: 0x48, Numpad9: 0x49, NumpadSubtract: 0x4a, Numpad4: 0x4b,
    Numpad5: 0x4c, Numpad6: 0x4d, NumpadAdd: 0x4e, Numpad1: 0x4f, Numpad2: 0x50,
    Numpad3: 0x51, Numpad0: 0x52, NumpadDecimal: 0x53, IntlBackslash: 0x56, F11: 0x57,
    F12: 0x58,
    // E0-prefixed keys.
    NumpadEnter: 0x1c, ControlRight: 0x1d, NumpadDivide: 0x35, AltRight: 0x38, Home: 0x47,
    ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4b, ArrowRight: 0x4d, End: 0x4f,
    ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53, MetaLeft: 0x5b,
    MetaRight: 0x5c, ContextMenu: 0x5d,
};

// The byte a key going down (make) or up (break, make | 80h) leaves in the controller;
// undefined for keys a PC keyboard does not have.
export function scan_code(code, down) {
    const make = make_codes[code];
    if (make === undefined)
        return undefined;
    return down ? make : make | 0x80;
}

// A point in the page to mouse-driver units over the screen's rectangle: 0..639 across,
// 0..199 down, held at the edges as a DOS mouse is.
export function mouse_position(client_x, client_y, rect) {
    const clamp = (v, top) => Math.min(top, Math.max(0, Math.floor(v)));
    return {
        x: clamp(((client_x - rect.left) / rect.width) * 640, 639),
        y: clamp(((client_y - rect.top) / rect.height) * 200, 199),
    };
}

// The bytes the keyboard delivered that the program's keyboard port has not taken yet, oldest
// first; the port (machine/hosted/key_port.h, in the program) queues them for its polls.
export class KeyboardBytes {
    // As many as the port keeps: with more, the oldest make room.
    static most_waiting = 16;

    constructor() {
        this.waiting = [];
    }

    // A key going down or up. A held key's auto-repeat brings nothing new (the port reads its
    // make code until it is let go), and a key a PC keyboard lacks sends nothing.
    key(code, down, repeat) {
        const byte = scan_code(code, down);
        if (byte !== undefined && !repeat)
            this.deliver(byte);
    }

    // The page lost the keyboard, and with it the keys' releases: once the bytes before this
    // are taken, the port reads 00h, as at a start, and no key stays held.
    let_go() {
        this.deliver(0);
    }

    // The next byte, or -1 when none is waiting.
    take() {
        return this.waiting.length ? this.waiting.shift() : -1;
    }

    // A new run: nothing from before it reaches its port.
    clear() {
        this.waiting = [];
    }

    deliver(byte) {
        if (this.waiting.length === KeyboardBytes.most_waiting)
            this.waiting.shift();
        this.waiting.push(byte);
    }
}
