// The page's own logic, without a browser: scan codes, the keyboard's bytes, pointer mapping,
// retrace clock, text screen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KeyboardBytes, scan_code, mouse_position } from '../../machine/web/page/input.js';
import { RetraceClock, retrace_hz } from '../../machine/web/page/retrace_clock.js';
import { TextScreen } from '../../machine/web/page/text_screen.js';

test('keys give PC set-1 make codes going down and break codes coming up', () => {
    const cases = [
        ['Escape', 0x01], ['Digit1', 0x02], ['Backspace', 0x0e], ['KeyQ', 0x10],
        ['Enter', 0x1c], ['KeyA', 0x1e], ['ShiftLeft', 0x2a], ['KeyM', 0x32],
        ['Space', 0x39], ['F1', 0x3b], ['F10', 0x44], ['Numpad0', 0x52], ['F12', 0x58],
        // E0-prefixed keys leave their second byte in the controller.
        ['ArrowUp', 0x48], ['ArrowLeft', 0x4b], ['Delete', 0x53], ['NumpadEnter', 0x1c],
        ['ControlRight', 0x1d],
    ];
    for (const [code, make] of cases) {
        assert.equal(scan_code(code, true), make, code);
        assert.equal(scan_code(code, false), make | 0x80, code);
    }
    assert.equal(scan_code('MediaPlayPause', true), undefined);
    assert.equal(scan_code('', true), undefined);
});

test('no two keys of the main block share a make code', () => {
    const main_block = [];
    for (const row of ['QWERTYUIOP', 'ASDFGHJKL', 'ZXCVBNM'])
        for (const letter of row)
            main_block.push(`Key${letter}`);
    for (let d = 0; d <= 9; d++)
        main_block.push(`Digit${d}`);
    main_block.push('Escape', 'Space', 'Enter', 'Tab', 'Minus', 'Equal', 'Comma', 'Period');
    const codes = main_block.map((code) => scan_code(code, true));
    assert.equal(new Set(codes).size, codes.length);
    assert.ok(codes.every((c) => c >= 0x01 && c < 0x80));
});

// Each case: the key events ([code, down, repeat] or 'blur') and the bytes the port then takes.
test('the keyboard delivers every press and release in order, repeats and unknown keys not', () => {
    const cases = [
        ['a tap', [['Escape', true, false], ['Escape', false, false]], [0x01, 0x81]],
        ['a held key repeating', [['KeyA', true, false], ['KeyA', true, true], ['KeyA', true, true]],
         [0x1e]],
        ['a key a PC lacks', [['MediaPlayPause', true, false], ['KeyB', true, false]], [0x30]],
        ['focus lost while a key is held', [['KeyA', true, false], 'blur'], [0x1e, 0x00]],
        ['two keys overlapping', [['KeyA', true, false], ['KeyS', true, false],
                                  ['KeyA', false, false], ['KeyS', false, false]],
         [0x1e, 0x1f, 0x9e, 0x9f]],
    ];
    for (const [what, events, bytes] of cases) {
        const keyboard = new KeyboardBytes();
        for (const event of events) {
            if (event === 'blur')
                keyboard.let_go();
            else
                keyboard.key(...event);
        }
        const taken = [];
        for (let byte; (byte = keyboard.take()) >= 0;)
            taken.push(byte);
        assert.deepEqual(taken, bytes, what);
    }
});

test('a new run takes nothing from before it; past the port\'s room the oldest bytes go', () => {
    const keyboard = new KeyboardBytes();
    keyboard.key('Escape', true, false);
    keyboard.clear();
    assert.equal(keyboard.take(), -1);
    const keys = ['KeyQ', 'KeyW', 'KeyE', 'KeyR', 'KeyT', 'KeyY', 'KeyU', 'KeyI', 'KeyO', 'KeyP'];
    for (const code of keys) {
        keyboard.key(code, true, false);
        keyboard.key(code, false, false);
    }
    const taken = [];
    for (let byte; (byte = keyboard.take()) >= 0;)
        taken.push(byte);
    assert.equal(taken.length, KeyboardBytes.most_waiting);
    assert.deepEqual(taken.slice(-2), [0x19, 0x99]); // the last key, P, down and up
});

test('pointer positions map to 0..639 x 0..199 over the screen and are held at its edges', () => {
    const rect = { left: 160, top: 0, width: 1280, height: 960 }; // 4:3 with bars at the sides
    const cases = [
        [[160 + 640, 480], { x: 320, y: 100 }], // centre
        [[160, 0], { x: 0, y: 0 }],
        [[160 + 2, 4.8], { x: 1, y: 1 }], // one driver unit is 2 px across, 4.8 down
        [[160 + 1.99, 4.79], { x: 0, y: 0 }],
        [[160 + 1280, 960], { x: 639, y: 199 }], // the far edge itself
        [[160 + 1279.5, 959.5], { x: 639, y: 199 }],
        [[10, 480], { x: 0, y: 100 }], // in the black bar left of the screen
        [[1590, -30], { x: 639, y: 0 }], // right of it and above the page
        [[800, 5000], { x: 320, y: 199 }],
    ];
    for (const [[x, y], expected] of cases)
        assert.deepEqual(mouse_position(x, y, rect), expected, `${x},${y}`);
});

// Runs the clock against animation frames at `display_hz` for `seconds`, the program asking
// for a retrace after each pass; gives the passes run and the frames that had to wait.
function simulate(display_hz, seconds, gap_at = null, gap_ms = 0) {
    const clock = new RetraceClock();
    let passes = 0;
    let most_in_one_frame = 0;
    clock.request(); // the first wait
    for (let frame = 0; ; frame++) {
        let time = (frame * 1000) / display_hz;
        if (gap_at !== null && time >= gap_at)
            time += gap_ms;
        if (time > seconds * 1000 + (gap_at !== null ? gap_ms : 0))
            break;
        if (!clock.arrive(time))
            continue;
        let in_this_frame = 0;
        do {
            passes++;
            in_this_frame++;
        } while (clock.request());
        most_in_one_frame = Math.max(most_in_one_frame, in_this_frame);
    }
    return { passes, most_in_one_frame };
}

test('the retrace clock runs at 70.086 Hz whatever the display rate', () => {
    for (const display_hz of [30, 50, 60, 75, 120, 144, 240]) {
        const { passes } = simulate(display_hz, 10);
        assert.ok(Math.abs(passes - retrace_hz * 10) <= 2, `${display_hz} Hz display: ${passes}`);
    }
});

test('faster displays never run more than one pass per frame', () => {
    for (const display_hz of [75, 120, 144, 240])
        assert.equal(simulate(display_hz, 5).most_in_one_frame, 1, `${display_hz} Hz`);
    assert.equal(simulate(60, 5).most_in_one_frame, 2);
});

test('after the page slept the clock starts again instead of racing through the gap', () => {
    const awake = simulate(60, 10);
    const slept = simulate(60, 10, 4000, 30000); // a hidden tab, 30 s without frames
    assert.ok(slept.most_in_one_frame <= 5, `${slept.most_in_one_frame} passes in one frame`);
    assert.ok(Math.abs(slept.passes - awake.passes) <= 6, `${slept.passes} vs ${awake.passes}`);
});

test('the text screen writes like the console: line ends, wrapping, scrolling', () => {
    const screen = new TextScreen();
    screen.write('pic-file not found.\n');
    assert.equal(screen.toString(), 'pic-file not found.\n');
    screen.clear();
    screen.write('x'.repeat(85));
    assert.equal(screen.toString(), 'x'.repeat(80) + '\n' + 'xxxxx');
    screen.clear();
    screen.write('abc\rZ\tq'); // the tab writes blanks up to column 8, over 'bc'
    assert.equal(screen.toString(), 'Z       q');
    screen.clear();
    for (let i = 0; i < 30; i++)
        screen.write(`line ${i}\n`);
    const lines = screen.toString().split('\n');
    assert.equal(lines.length, 25);
    assert.equal(lines[0], 'line 6');
    assert.equal(lines[23], 'line 29');
    assert.equal(lines[24], '');
});
