// The page around the program: one fresh wasm instance per run, the canvas and the text
// screen it draws on, the keyboard and pointer it reads, and restarts.
import { KeyboardBytes, mouse_position, scan_code } from './input.js';
import { PictureConverter, download, file_name, still_png } from './picture_tools.js';
import { RetraceClock } from './retrace_clock.js';
import { TextScreen } from './text_screen.js';

const display = document.getElementById('display');
const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', { alpha: false });
const image = context.createImageData(320, 200);
const text = document.getElementById('text');
const controls = document.getElementById('controls');
const notice = document.getElementById('notice');
const tools = document.getElementById('picture-tools');
const chooser = document.getElementById('choose-picture');
const save_loop_button = document.getElementById('save-loop');

// The mouse driver belongs to the machine, not to one run: it keeps its position across
// restarts, and starts at the centre of the screen. The keyboard's bytes wait here until the
// run's keyboard port takes them; each run starts with none.
const input = { mouse_x: 320, mouse_y: 100 };
const keyboard = new KeyboardBytes();

// The program's loops use WebAssembly SIMD; a browser without it could only fail to compile
// them. The smallest module with a SIMD instruction (i8x16.splat) tells beforehand.
const simd_probe = new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0, 1, 5, 1, 0x60, 0, 1, 0x7b,
                                   3, 2, 1, 0, 0x0a, 8, 1, 6, 0, 0x41, 0, 0xfd, 0x0f, 0x0b]);

let wasm_binary = null;
let picture = null; // contents of piccy.raw for the next run; null: there is none
let current = null; // the page side of the run in progress or last ended
const converter = new PictureConverter();

function tell(message) {
    notice.textContent = message;
    notice.hidden = !message;
}

// What the program's machine layer (web.cpp) calls, for one run.
class Run {
    constructor() {
        this.input = input;
        this.clock = new RetraceClock();
        this.screen = new TextScreen();
        this.waiting = null;
        this.frame_request = 0;
        this.ended = false;
        this.abandoned = false;
        this.new_picture = null; // a picture file for the run to take between two frames
        this.loop = null; // the worker that makes Save loop's GIF, while it is given frames
        this.loop_frames = 0;
    }

    // The next 256 frames the program finishes, one whole loop of the rings for a still
    // pointer, go to a worker that makes them a GIF; done(bytes) gets it. A run that ends
    // first leaves none.
    record_loop(done) {
        this.loop = new Worker('loop_worker.js', { type: 'module' });
        this.loop_frames = 0;
        this.loop.onmessage = ({ data }) => {
            this.stop_loop();
            done(data.gif);
        };
        this.loop.onerror = (event) => {
            event.preventDefault();
            this.stop_loop();
            tell('The loop could not be saved: its GIF encoder did not start.');
        };
    }

    stop_loop() {
        this.loop?.terminate();
        this.loop = null;
        save_loop_button.disabled = false;
    }

    take_picture(write) {
        if (!this.new_picture)
            return false;
        write(this.new_picture);
        this.new_picture = null;
        return true;
    }

    set_mode(mode) {
        const graphics = mode === 0x13;
        canvas.hidden = !graphics;
        text.hidden = graphics;
        if (graphics) {
            context.fillStyle = '#000';
            context.fillRect(0, 0, canvas.width, canvas.height);
        }
        this.screen.clear();
        text.textContent = this.screen.toString();
    }

    take_key_byte() {
        return keyboard.take();
    }

    write_text(message) {
        this.screen.write(message);
        text.textContent = this.screen.toString();
    }

    // frame() gives the finished frame as RGBA bytes; wake_up() resumes the program.
    wait_retrace(frame, wake_up) {
        if (this.loop && this.loop_frames < 256) {
            const copy = frame().slice();
            this.loop.postMessage({ frame: copy }, [copy.buffer]);
            if (++this.loop_frames === 256)
                this.loop.postMessage({ finish: true });
        }
        if (this.clock.request()) {
            wake_up(); // that retrace began before the frame on show: the program runs on
            return;
        }
        this.waiting = { frame, wake_up, shown: false };
        this.frame_request = requestAnimationFrame((time) => this.animation_frame(time));
    }

    animation_frame(time) {
        if (this.abandoned)
            return;
        const waiting = this.waiting;
        if (!waiting.shown) {
            image.data.set(waiting.frame());
            context.putImageData(image, 0, 0);
            waiting.shown = true;
        }
        if (!this.clock.arrive(time)) {
            this.frame_request = requestAnimationFrame((t) => this.animation_frame(t));
            return;
        }
        this.waiting = null;
        try {
            waiting.wake_up();
        } catch (error) {
            // Ending the process unwinds the wasm stack with an exception of its own.
            if (!this.ended)
                this.crash(error);
        }
    }

    report_exit(status) {
        this.ended = true;
        this.stop_loop();
        document.body.dataset.exitStatus = String(status);
        controls.hidden = false;
        if (document.fullscreenElement)
            document.exitFullscreen().catch(() => {});
    }

    crash(what) {
        if (this.ended)
            return;
        this.ended = true;
        this.stop_loop();
        console.error(what);
        tell(`The program stopped: ${what}`);
        controls.hidden = false;
    }

    abandon() {
        this.abandoned = true;
        this.ended = true;
        this.stop_loop();
        cancelAnimationFrame(this.frame_request);
    }
}

// Always asked of the server again, which answers 304 while the file is unchanged: a
// replaced picture or a rebuilt program is used on the next load, an unchanged one is not
// downloaded again.
async function fetch_bytes(url) {
    try {
        const response = await fetch(url, { cache: 'no-cache' });
        return response.ok ? new Uint8Array(await response.arrayBuffer()) : null;
    } catch {
        return null;
    }
}

function start() {
    if (current)
        current.abandon();
    const run = new Run();
    current = run;
    keyboard.clear();
    delete document.body.dataset.exitStatus;
    controls.hidden = true;
    tell('');
    // The program starts on the text screen, as it would from a DOS prompt.
    canvas.hidden = true;
    text.hidden = false;
    text.textContent = '';
    const file = picture;
    create_ripple({
        machine: run,
        wasmBinary: wasm_binary,
        preRun: [
            (module) => {
                if (file)
                    module.FS.writeFile('piccy.raw', file);
            },
        ],
        print: (line) => console.log(line),
        printErr: (line) => console.warn(line),
        onAbort: (what) => run.crash(what),
    }).catch((error) => run.crash(error));
}

function running() {
    return current && !current.ended;
}

window.addEventListener('keydown', (event) => {
    keyboard.key(event.code, true, event.repeat);
    if (!running()) {
        if (event.code === 'Enter' || event.code === 'NumpadEnter') {
            event.preventDefault();
            start();
        }
        return;
    }
    // Keys go to the program, except those that work the browser itself.
    if (scan_code(event.code, true) !== undefined && !event.ctrlKey && !event.metaKey &&
        !/^F\d+$/.test(event.code))
        event.preventDefault();
});

window.addEventListener('keyup', (event) => keyboard.key(event.code, false, false));
window.addEventListener('blur', () => keyboard.let_go());

function follow_pointer(event) {
    const at = mouse_position(event.clientX, event.clientY, display.getBoundingClientRect());
    input.mouse_x = at.x;
    input.mouse_y = at.y;
}
window.addEventListener('pointermove', follow_pointer);
window.addEventListener('pointerdown', follow_pointer);

// A click or a tap on the screen asks for real full screen; the keyboard lock keeps Esc
// for the program instead of leaving full screen with it.
display.addEventListener('click', () => {
    if (!running() || document.fullscreenElement || !document.documentElement.requestFullscreen)
        return;
    document.documentElement
        .requestFullscreen()
        .then(() => navigator.keyboard?.lock?.(['Escape']))
        .catch(() => {});
});

document.getElementById('restart').addEventListener('click', () => start());

// An image converted as `ripple-tool import` converts it becomes the picture: the run's
// from its next frame on, and every later run's. One that cannot be converted changes nothing.
async function use_image(blob, name) {
    let converted;
    try {
        converted = await converter.convert(blob);
    } catch (error) {
        tell(`${name}: ${error.message}.`);
        return;
    }
    picture = converted;
    tell('');
    if (running())
        current.new_picture = converted;
    else
        start();
}

// A dropped picture file replaces piccy.raw and starts the demo again with it; any other
// file is taken for an image.
async function use_file(file) {
    if (!/\.raw$/i.test(file.name))
        return use_image(file, file.name);
    picture = new Uint8Array(await file.arrayBuffer());
    start();
}

window.addEventListener('dragover', (event) => event.preventDefault());
window.addEventListener('drop', (event) => {
    event.preventDefault();
    const file = event.dataTransfer?.files?.[0];
    if (file)
        use_file(file);
});

// The picture tools show while the pointer or a finger moves, and hide once it rests.
let rest_timer = 0;
function wake_tools() {
    tools.hidden = false;
    clearTimeout(rest_timer);
    const rest = () => {
        if (tools.matches(':hover'))
            rest_timer = setTimeout(rest, 2500);
        else
            tools.hidden = true;
    };
    rest_timer = setTimeout(rest, 2500);
}
window.addEventListener('pointermove', wake_tools);
window.addEventListener('pointerdown', wake_tools);

document.getElementById('your-picture').addEventListener('click', () => chooser.click());
chooser.addEventListener('change', () => {
    const file = chooser.files?.[0];
    chooser.value = '';
    if (file)
        use_file(file);
});

document.getElementById('save-still').addEventListener('click', async () => {
    if (canvas.hidden) {
        tell('There is no picture on the screen to save.');
        return;
    }
    const frame = context.getImageData(0, 0, 320, 200).data;
    download(await still_png(frame), file_name('png'));
});

save_loop_button.addEventListener('click', () => {
    if (!running() || canvas.hidden) {
        tell('There is no run on the screen to save.');
        return;
    }
    save_loop_button.disabled = true;
    const when = new Date();
    current.record_loop((gif) => download(new Blob([gif], { type: 'image/gif' }),
                                          file_name('gif', when)));
});

document.getElementById('download-picture').addEventListener('click', () => {
    if (!picture) {
        tell('There is no picture to download.');
        return;
    }
    download(new Blob([picture], { type: 'application/octet-stream' }), 'piccy.raw');
});

// index.html?picture=URL starts on that image (or picture file), fetched as a browser
// fetches any resource: from this site, or from a host whose CORS headers allow it. Gives
// the reason when it cannot, and the run starts on piccy.raw.
async function fetch_wanted_picture(url) {
    let response;
    try {
        response = await fetch(new URL(url, location.href));
    } catch {
        return `${url}: cannot be fetched (it must be on this site or on a host that allows it).`;
    }
    if (!response.ok)
        return `${url}: cannot be fetched (HTTP ${response.status}).`;
    const blob = await response.blob();
    if (/\.raw$/i.test(new URL(response.url).pathname)) {
        picture = new Uint8Array(await blob.arrayBuffer());
        return '';
    }
    try {
        picture = await converter.convert(blob);
        return '';
    } catch (error) {
        return `${url}: ${error.message}.`;
    }
}

[wasm_binary, picture] = await Promise.all([fetch_bytes('ripple.wasm'), fetch_bytes('piccy.raw')]);
const wanted = new URLSearchParams(location.search).get('picture');
if (!wasm_binary || typeof create_ripple !== 'function') {
    tell('ripple.js and ripple.wasm could not be loaded from beside this page.');
} else if (!WebAssembly.validate(simd_probe)) {
    tell('This browser cannot run the demo: it has no WebAssembly SIMD (browsers since 2021 have it).');
} else {
    const problem = wanted ? await fetch_wanted_picture(wanted) : '';
    start();
    tell(problem);
}
