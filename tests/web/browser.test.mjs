// The browser build in Debian's chromium: the canvas shows exactly the frames that
// ripple-tool render makes for the pointer's position, Esc ends the run with status 0 (a tap
// however short, and not a key held from before the run), a missing picture ends it with the
// message and status 10, and restarts work. Every site is
// served from a sub-folder, as a static host may; opened as a file, the page says why not.
//   RIPPLE_WEB_BUILD  folder of the browser build or of the unzipped bundle (default
//                     build-web); its own picture runs with the folder served from its parent
//   RIPPLE_TOOL       ripple-tool of the host build (default build/ripple-tool)
//   CHROMIUM          the browser (default /usr/bin/chromium)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { deflateSync, inflateSync } from 'node:zlib';
import { chromium } from 'playwright-core';
import { serve } from '../../machine/web/serve.mjs';

const root = resolve(import.meta.dirname, '../..');
const web_build = resolve(root, process.env.RIPPLE_WEB_BUILD ?? 'build-web');
const tool = resolve(root, process.env.RIPPLE_TOOL ?? 'build/ripple-tool');
const browser_path = process.env.CHROMIUM ?? '/usr/bin/chromium';
const page_files = ['index.html', 'page.css', 'page.js', 'input.js', 'retrace_clock.js',
                    'text_screen.js', 'picture_tools.js', 'ripple.js', 'ripple.wasm'];
// What the page loads only once it converts an image.
const converter_files = ['picture_worker.js', 'ripple_pipeline.js', 'ripple_pipeline.wasm',
                         'loop_worker.js', 'gifenc.js'];

// A picture with detail everywhere, so that every phase and position gives its own frame;
// 256 distinct palette colours, entry 0 not black (it shows in the border), and palette
// bytes above 63 whose top bits the DAC must drop.
function test_picture(variant = 0) {
    const bytes = new Uint8Array(64000 + 768);
    for (let y = 0; y < 200; y++)
        for (let x = 0; x < 320; x++)
            bytes[y * 320 + x] = (x * 7 + y * (13 + variant) + ((x * y) >> 3)) & 255;
    for (let i = 0; i < 256; i++) {
        bytes[64000 + i * 3] = i & 63;
        bytes[64000 + i * 3 + 1] = (i >> 6) * 21;
        bytes[64000 + i * 3 + 2] = ((255 - i) & 63) | (i & 0xc0);
    }
    return bytes;
}

const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');

// The 256 frames ripple-tool renders with the mouse held at x, y, as the canvas would hold
// them (RGBA, 6-bit DAC values widened to 8 bits), keyed by their hash.
function frames_for(x, y, bytes = picture) {
    const input = join(work, 'render-input.raw');
    const out = join(work, 'render-output.raw');
    writeFileSync(input, bytes);
    execFileSync(tool, ['render', '--picture', input, '--mouse', `${x},${y}`,
                        '--frames', '256', '--raw', out, '--force']);
    const indices = readFileSync(out);
    const colour = [];
    for (let i = 0; i < 256; i++) {
        const widen = (v) => ((v & 63) << 2) | ((v & 63) >> 4);
        const p = bytes.subarray(64000 + i * 3);
        colour.push([widen(p[0]), widen(p[1]), widen(p[2]), 255]);
    }
    const by_hash = new Map();
    const rgba = new Uint8Array(256000);
    const pixels = new Uint32Array(rgba.buffer);
    const words = new Uint32Array(new Uint8Array(colour.flat()).buffer);
    for (let phase = 0; phase < 256; phase++) {
        const frame = indices.subarray(phase * 64000, (phase + 1) * 64000);
        for (let i = 0; i < 64000; i++)
            pixels[i] = words[frame[i]];
        by_hash.set(sha(rgba), phase);
    }
    assert.equal(by_hash.size, 256, 'the test picture gives 256 different frames');
    return { x, y, by_hash, indices, colour };
}

async function read_canvas(page) {
    const base64 = await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const data = canvas.getContext('2d').getImageData(0, 0, 320, 200).data;
        let text = '';
        for (let i = 0; i < data.length; i += 0x8000)
            text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
        return btoa(text);
    });
    return Buffer.from(base64, 'base64');
}

// Pixels of the canvas that differ from the nearest of the expected frames, for the message.
function nearest_difference(canvas, expected) {
    let best = 64000;
    for (let phase = 0; phase < 256; phase++) {
        let differing = 0;
        for (let i = 0; i < 64000; i++) {
            const c = expected.colour[expected.indices[phase * 64000 + i]];
            const o = i * 4;
            if (canvas[o] !== c[0] || canvas[o + 1] !== c[1] || canvas[o + 2] !== c[2] ||
                canvas[o + 3] !== 255)
                differing++;
        }
        best = Math.min(best, differing);
    }
    return best;
}

// Waits until the canvas holds one of the expected frames; gives its phase. `other_than`
// asks for a frame of another phase, so the animation is seen to run.
async function wait_for_frame(page, expected, other_than = -1) {
    const deadline = Date.now() + 5000;
    let canvas;
    while (Date.now() < deadline) {
        canvas = await read_canvas(page);
        const phase = expected.by_hash.get(sha(canvas));
        if (phase !== undefined && phase !== other_than)
            return phase;
        await page.waitForTimeout(30);
    }
    assert.fail(`the canvas never showed a frame rendered for mouse ${expected.x},${expected.y}` +
                (other_than >= 0 ? ` other than phase ${other_than}` : '') +
                ` (nearest differs in ${nearest_difference(canvas, expected)} pixels)`);
}

async function exit_status(page) {
    await page.waitForFunction(() => document.body.dataset.exitStatus !== undefined, null,
                               { timeout: 5000 });
    return page.evaluate(() => ({
        status: document.body.dataset.exitStatus,
        canvas_shown: !document.getElementById('screen').hidden,
        text_shown: !document.getElementById('text').hidden,
        text: document.getElementById('text').textContent,
    }));
}

async function running(page) {
    await page.waitForFunction(() => document.body.dataset.exitStatus === undefined &&
                                      !document.getElementById('screen').hidden,
                               null, { timeout: 5000 });
}

let work, picture, browser, with_picture, without_picture, bundled, centre;

// The page's files with the test picture or none, in a sub-folder of the served one.
async function site(name, with_file) {
    const folder = join(work, name, 'ripple-web');
    mkdirSync(folder, { recursive: true });
    for (const file of [...page_files, ...converter_files])
        copyFileSync(join(web_build, file), join(folder, file));
    if (with_file)
        writeFileSync(join(folder, 'piccy.raw'), picture);
    const { server, url } = await serve(join(work, name), 0);
    return { server, url: `${url}ripple-web/` };
}

async function open_page(url, options = {}) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 960 },
                                               ...options });
    const page = await context.newPage();
    page.on('pageerror', (error) => console.error(`page error: ${error}`));
    await page.goto(url);
    return page;
}

before(async () => {
    work = mkdtempSync(join(tmpdir(), 'ripple-web-'));
    picture = test_picture();
    with_picture = await site('with', true);
    without_picture = await site('without', false);
    const served = await serve(dirname(web_build), 0);
    bundled = { server: served.server, url: `${served.url}${basename(web_build)}/` };
    centre = frames_for(320, 100);
    browser = await chromium.launch({
        executablePath: browser_path,
        headless: true,
        // The sandbox needs a user other than root; CI runs as root.
        chromiumSandbox: process.getuid() !== 0,
        args: ['--disable-background-networking', '--disable-component-update',
               '--no-first-run', '--disable-gpu'],
    });
});

after(async () => {
    await browser?.close();
    with_picture?.server.close();
    without_picture?.server.close();
    bundled?.server.close();
    if (work)
        rmSync(work, { recursive: true, force: true });
});

test('the canvas shows the rendered frames for the pointer at the centre, animated', async () => {
    const page = await open_page(with_picture.url);
    await page.mouse.move(640, 480);
    const first = await wait_for_frame(page, centre);
    await wait_for_frame(page, centre, first);
    await page.context().close();
});

test('mouse and touch move the rings; the pointer is held at the screen edges', async () => {
    // 1600 x 960: the 4:3 screen is 1280 wide with 160 px black bars left and right.
    const page = await open_page(with_picture.url, { viewport: { width: 1600, height: 960 },
                                                     hasTouch: true });
    await page.mouse.move(160 + 320, 240);
    await wait_for_frame(page, frames_for(160, 50));
    await page.mouse.move(20, 950); // in the left bar, near the bottom
    await wait_for_frame(page, frames_for(0, 197));
    await page.touchscreen.tap(160 + 960, 720);
    await wait_for_frame(page, frames_for(480, 150));
    // A finger dragged across the screen takes the rings with it.
    const touch = await page.context().newCDPSession(page);
    await touch.send('Input.dispatchTouchEvent',
                     { type: 'touchStart', touchPoints: [{ x: 160 + 640, y: 96 }] });
    await touch.send('Input.dispatchTouchEvent',
                     { type: 'touchMove', touchPoints: [{ x: 160 + 1200, y: 192 }] });
    await wait_for_frame(page, frames_for(600, 40));
    await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await page.context().close();
});

test('Esc ends the run on an empty text screen with status 0; Enter runs it again', async () => {
    const page = await open_page(with_picture.url);
    await wait_for_frame(page, centre);
    // Held until the program has seen it: a tap released before the next poll goes unseen.
    await page.keyboard.down('Escape');
    const ended = await exit_status(page);
    await page.keyboard.up('Escape');
    assert.deepEqual(ended, { status: '0', canvas_shown: false, text_shown: true, text: '' });
    await page.keyboard.press('Enter');
    await running(page);
    await wait_for_frame(page, centre);
    await page.context().close();
});

test('a tap whose press and release come in one task ends the run, every time', async () => {
    const page = await open_page(with_picture.url);
    for (let run = 1; run <= 4; run++) {
        await wait_for_frame(page, centre);
        await page.evaluate(() => {
            for (const type of ['keydown', 'keyup'])
                window.dispatchEvent(new KeyboardEvent(type, { code: 'Escape', key: 'Escape' }));
        });
        assert.equal((await exit_status(page)).status, '0', `run ${run}`);
        await page.keyboard.press('Enter');
        await running(page);
    }
    await page.context().close();
});

test('a run started while Esc is still held goes on until Esc is pressed again', async () => {
    const page = await open_page(with_picture.url);
    await wait_for_frame(page, centre);
    await page.keyboard.down('Escape');
    assert.equal((await exit_status(page)).status, '0');
    await page.click('#restart');
    await page.mouse.move(640, 480); // back to the centre, from the button
    await running(page);
    await page.keyboard.down('Escape'); // the held key's auto-repeat
    const first = await wait_for_frame(page, centre);
    await wait_for_frame(page, centre, first);
    assert.equal(await page.evaluate(() => document.body.dataset.exitStatus), undefined);
    await page.keyboard.up('Escape');
    await page.keyboard.down('Escape');
    assert.equal((await exit_status(page)).status, '0');
    await page.keyboard.up('Escape');
    await page.context().close();
});

function drop_file(page, name, bytes) {
    return page.evaluate(([name, base64]) => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const transfer = new DataTransfer();
        transfer.items.add(new File([bytes], name));
        document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer,
                                                            bubbles: true, cancelable: true }));
    }, [name, Buffer.from(bytes).toString('base64')]);
}

test('without piccy.raw the page says so with status 10; a dropped picture runs', async () => {
    const page = await open_page(without_picture.url);
    const ended = await exit_status(page);
    assert.deepEqual(ended, { status: '10', canvas_shown: false, text_shown: true,
                              text: 'pic-file not found.\n' });
    await drop_file(page, 'mine.RAW', picture);
    await running(page);
    await wait_for_frame(page, centre);
    await page.context().close();
});

test('a picture dropped during a run replaces it; other files are refused', async () => {
    const page = await open_page(with_picture.url);
    await wait_for_frame(page, centre);
    await drop_file(page, 'notes.txt', test_picture(1));
    await page.waitForFunction(() => !document.getElementById('notice').hidden);
    await wait_for_frame(page, centre); // still the first run
    const other = frames_for(320, 100, test_picture(1));
    await drop_file(page, 'other.raw', test_picture(1));
    await wait_for_frame(page, other);
    await page.context().close();
});

test('a browser without WebAssembly SIMD is told so, and nothing starts', async () => {
    const context = await browser.newContext();
    // Such a browser rejects every SIMD instruction; only the page's probe is asked here.
    await context.addInitScript(() => {
        const validate = WebAssembly.validate;
        WebAssembly.validate = (bytes) =>
            !Array.from(new Uint8Array(bytes)).some((b, i, all) => b === 0xfd && all[i + 1] === 0x0f) &&
            validate(bytes);
    });
    const page = await context.newPage();
    await page.goto(with_picture.url);
    await page.waitForFunction(() => !document.getElementById('notice').hidden);
    assert.match(await page.locator('#notice').innerText(), /no WebAssembly SIMD/);
    assert.equal(await page.locator('#screen').isVisible(), false);
    await context.close();
});

test('the folder served as it is runs its own picture', async () => {
    const page = await open_page(bundled.url);
    await page.mouse.move(640, 480);
    await wait_for_frame(page, frames_for(320, 100, readFileSync(join(web_build, 'piccy.raw'))));
    assert.equal(await page.locator('#needs-http').isVisible(), false);
    await page.context().close();
});

test('opened as a file, the page says it must be served over HTTP, and how', async () => {
    const page = await open_page(pathToFileURL(join(web_build, 'index.html')).href);
    const message = page.locator('#needs-http');
    await message.waitFor({ state: 'visible', timeout: 5000 });
    const text = await message.innerText();
    assert.match(text, /must be served over HTTP/);
    assert.match(text, /python3 -m http\.server/);
    await page.context().close();
});

test('a reload revalidates every file (304); a replaced picture is fetched and shown', async () => {
    const reloading = await site('reload', true);
    const answers = [];
    reloading.server.on('request', (request, response) =>
        response.on('finish', () => answers.push(`${response.statusCode} ${request.url}`)));
    try {
        const page = await open_page(reloading.url);
        await wait_for_frame(page, centre);
        const first = answers.splice(0);
        assert.ok(first.length >= page_files.length + 1 && first.every((a) => a.startsWith('200 ')),
                  first.join(', '));
        await page.reload();
        await wait_for_frame(page, centre);
        assert.deepEqual(answers.splice(0).filter((a) => !a.startsWith('304 ')), []);
        writeFileSync(join(work, 'reload', 'ripple-web', 'piccy.raw'), test_picture(1));
        await page.reload();
        await wait_for_frame(page, frames_for(320, 100, test_picture(1)));
        assert.deepEqual(answers.splice(0).filter((a) => !a.startsWith('304 ')),
                         ['200 /ripple-web/piccy.raw']);
        await page.context().close();
    } finally {
        reloading.server.close();
    }
});

// PNG files of our own, lossless and untagged (so sRGB), and their decoding (8-bit RGB or
// RGBA, not interlaced), to check the page's images against the tool's without a library.
const crc_table = Array.from({ length: 256 }, (_, n) => {
    for (let k = 0; k < 8; k++)
        n = n & 1 ? 0xedb88320 ^ (n >>> 1) : n >>> 1;
    return n >>> 0;
});
function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes)
        c = crc_table[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}

function png_chunk(type, data) {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, 'latin1');
    Buffer.from(data).copy(out, 8);
    out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
}

function encode_png(width, height, rgb) {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header.set([8, 2, 0, 0, 0], 8);
    const rows = Buffer.alloc((width * 3 + 1) * height);
    for (let y = 0; y < height; y++)
        rows.set(rgb.subarray(y * width * 3, (y + 1) * width * 3), y * (width * 3 + 1) + 1);
    return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
                          png_chunk('IHDR', header), png_chunk('IDAT', deflateSync(rows)),
                          png_chunk('IEND', Buffer.alloc(0))]);
}

function decode_png(png) {
    let at = 8, width = 0, height = 0, channels = 0;
    const data = [];
    while (at < png.length) {
        const length = png.readUInt32BE(at), type = png.toString('latin1', at + 4, at + 8);
        const body = png.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            assert.equal(body[8], 8, 'an 8-bit PNG');
            assert.equal(body[12], 0, 'not interlaced');
            channels = { 2: 3, 6: 4 }[body[9]];
            assert.ok(channels, `colour type ${body[9]}`);
        } else if (type === 'IDAT') {
            data.push(body);
        }
        at += 12 + length;
    }
    const raw = inflateSync(Buffer.concat(data));
    const stride = width * channels, out = Buffer.alloc(width * height * 4, 255);
    let previous = Buffer.alloc(stride), row = Buffer.alloc(stride);
    for (let y = 0; y < height; y++) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let i = 0; i < stride; i++) {
            const a = i >= channels ? row[i - channels] : 0, b = previous[i];
            const c = i >= channels ? previous[i - channels] : 0;
            const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
            const predicted = [0, a, b, (a + b) >> 1,
                               pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
            row[i] = (line[i] + predicted) & 255;
        }
        for (let x = 0; x < width; x++)
            for (let k = 0; k < channels; k++)
                out[(y * width + x) * 4 + k] = row[x * channels + k];
        [previous, row] = [row, previous];
    }
    return { width, height, rgba: out };
}

// A photo-like test image: smooth colours with some edges, not 4:3, small enough that the
// import decodes it at full size (as the browser does).
function test_photo(width = 300, height = 190, shift = 0) {
    const rgb = Buffer.alloc(width * height * 3);
    for (let y = 0; y < height; y++)
        for (let x = 0; x < width; x++) {
            const o = (y * width + x) * 3;
            rgb[o] = (x * 255 / width + shift) & 255;
            rgb[o + 1] = (128 + 100 * Math.sin((x + y + shift) / 17)) & 255;
            rgb[o + 2] = ((x >> 4) + (y >> 4)) & 1 ? 220 : (y * 255 / height) & 255;
        }
    return encode_png(width, height, rgb);
}

// What `ripple-tool import` (its defaults) makes of an image file.
function imported(name, bytes) {
    const input = join(work, name), out = join(work, `${name}.raw`);
    writeFileSync(input, bytes);
    execFileSync(tool, ['import', input, '-o', out, '--force']);
    return readFileSync(out);
}

async function downloaded(page, click) {
    const [download] = await Promise.all([page.waitForEvent('download'), click()]);
    return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
}

// Clicks a picture tool at a whole pixel of the 1600 x 960 viewport (the screen 1280 wide
// between two bars of 160). The rings follow the pointer there; given settle, the click
// waits until the screen shows them there, and gives their frames.
async function click_tool(page, id, settle = false) {
    await page.mouse.move(1270, 480); // the pointer moves: the tools show
    const box = await page.locator(id).boundingBox();
    const x = Math.round(box.x + box.width / 2), y = Math.round(box.y + box.height / 2);
    await page.mouse.move(x, y);
    const frames = settle ? frames_for(Math.min(639, Math.max(0, Math.floor((x - 160) / 2))),
                                       Math.floor((y * 200) / 960))
                          : null;
    if (frames)
        await wait_for_frame(page, frames);
    await page.mouse.down();
    await page.mouse.up();
    return frames;
}

// The hashes of the canvas at every animation frame from now until count frames have passed.
function watch_frames(page, count) {
    return page.evaluate(async (count) => {
        const canvas = document.getElementById('screen').getContext('2d');
        const shots = [];
        await new Promise((done) => {
            const look = () => {
                shots.push(canvas.getImageData(0, 0, 320, 200).data);
                if (shots.length < count)
                    requestAnimationFrame(look);
                else
                    done();
            };
            requestAnimationFrame(look);
        });
        const hex = (buffer) => [...new Uint8Array(buffer)]
            .map((b) => b.toString(16).padStart(2, '0')).join('');
        return Promise.all(shots.map(async (s) => hex(await crypto.subtle.digest('SHA-256', s))));
    }, count);
}

test('an image dropped during a run is its picture from then on: import\'s bytes', async () => {
    const photo = test_photo();
    const expected = imported('photo.png', photo);
    const after = frames_for(320, 100, expected);
    const page = await open_page(with_picture.url, { viewport: { width: 1600, height: 960 } });
    await page.mouse.move(800, 480);
    await wait_for_frame(page, centre);
    const watched = watch_frames(page, 90);
    await drop_file(page, 'photo.png', photo);
    // Every frame shown is the old picture's or the new one's, in its own palette, never a
    // mix; once the new one shows, the old one does not come back.
    const seen = (await watched).map((hash) => centre.by_hash.has(hash) ? 'old'
                                               : after.by_hash.has(hash) ? 'new' : 'neither');
    const switched = seen.indexOf('new');
    assert.ok(switched > 0, `the new picture shows within 90 frames: ${seen.join(' ')}`);
    assert.deepEqual(seen.slice(0, switched).filter((s) => s !== 'old'), []);
    assert.deepEqual(seen.slice(switched).filter((s) => s !== 'new'), []);
    await wait_for_frame(page, after);
    assert.equal(await page.evaluate(() => document.body.dataset.exitStatus), undefined,
                 'the same run goes on');
    const file = await downloaded(page, () => click_tool(page, '#download-picture'));
    assert.equal(file.name, 'piccy.raw');
    assert.ok(file.bytes.equals(expected), 'the page converts as ripple-tool import does');
    await page.context().close();
});

test('a file that is no image changes nothing and the page says why', async () => {
    const page = await open_page(with_picture.url, { viewport: { width: 1600, height: 960 } });
    await page.mouse.move(800, 480);
    await wait_for_frame(page, centre);
    const photo = test_photo();
    for (const [name, bytes] of [['broken.png', photo.subarray(0, 200)],
                                 ['empty.jpg', Buffer.alloc(0)],
                                 ['notes.txt', Buffer.from('not a picture\n')]]) {
        await drop_file(page, name, bytes);
        await page.waitForFunction((name) => document.getElementById('notice').textContent
                                                 .startsWith(`${name}: not an image`),
                                   name, { timeout: 5000 });
        await wait_for_frame(page, centre);
    }
    const file = await downloaded(page, () => click_tool(page, '#download-picture'));
    assert.ok(file.bytes.equals(Buffer.from(picture)), 'the picture is still piccy.raw');
    await page.context().close();
});

test('"Your picture…" converts the chosen image; ?picture=URL starts on one', async () => {
    const photo = test_photo(640, 400, 40);
    const expected = frames_for(320, 100, imported('chosen.png', photo));
    const page = await open_page(with_picture.url, { viewport: { width: 1600, height: 960 } });
    await page.mouse.move(800, 480);
    await wait_for_frame(page, centre);
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'),
                                         click_tool(page, '#your-picture')]);
    await chooser.setFiles({ name: 'chosen.png', mimeType: 'image/png', buffer: photo });
    await page.mouse.move(800, 480);
    await wait_for_frame(page, expected);
    await page.context().close();

    const linked = await browser.newContext({ viewport: { width: 1280, height: 960 } });
    await linked.route('https://pictures.example/**', (route) =>
        route.fulfill({ body: photo, contentType: 'image/png',
                        headers: { 'Access-Control-Allow-Origin': '*' } }));
    const embedded = await linked.newPage();
    await embedded.goto(`${with_picture.url}?picture=${encodeURIComponent('https://pictures.example/a.png')}`);
    await embedded.mouse.move(640, 480);
    await wait_for_frame(embedded, expected);
    await linked.close();
});

test('Save still gives the frame on the screen as a 4:3 PNG, as ripple-tool export', async () => {
    const page = await open_page(with_picture.url, { viewport: { width: 1600, height: 960 } });
    await page.mouse.move(800, 480);
    await wait_for_frame(page, centre);
    let at_button;
    const file = await downloaded(page, async () =>
        (at_button = await click_tool(page, '#save-still', true)));
    assert.match(file.name, /^ripple-\d{8}-\d{6}\.png$/);
    const still = decode_png(file.bytes);
    assert.deepEqual([still.width, still.height], [1600, 1200]);
    // Each frame pixel is a block of 5 x 6; the blocks make one of the frames shown.
    const frame = Buffer.alloc(256000);
    for (let y = 0; y < 1200; y++)
        for (let x = 0; x < 1600; x++) {
            const from = (y * 1600 + x) * 4, to = (Math.floor(y / 6) * 320 + Math.floor(x / 5)) * 4;
            if (x % 5 === 0 && y % 6 === 0)
                still.rgba.copy(frame, to, from, from + 4);
            else
                assert.ok(still.rgba.subarray(from, from + 4).equals(frame.subarray(to, to + 4)),
                          `pixel ${x},${y} is of its block`);
        }
    assert.notEqual(at_button.by_hash.get(sha(frame)), undefined,
                    `the still is a frame of the run with the pointer at ${at_button.x},${at_button.y}`);
    await page.context().close();
});

test('Save loop gives a GIF of 256 frames, one loop as ripple-tool render --gif --aspect', async () => {
    const page = await open_page(with_picture.url, { viewport: { width: 1600, height: 960 } });
    await page.mouse.move(800, 480);
    await wait_for_frame(page, centre);
    let at_button;
    const file = await downloaded(page, async () =>
        (at_button = await click_tool(page, '#save-loop', true)));
    assert.match(file.name, /^ripple-\d{8}-\d{6}\.gif$/);
    const gif = join(work, 'loop.gif');
    writeFileSync(gif, file.bytes);
    // ImageMagick decodes it: 256 frames of 320 x 240, each row the frame row that covers
    // its centre.
    const decoded = execFileSync('convert', [gif, '-coalesce', 'rgba:-'],
                                 { maxBuffer: 1 << 30 });
    assert.equal(decoded.length, 256 * 320 * 240 * 4);
    const phases = [];
    for (let n = 0; n < 256; n++) {
        const frame = Buffer.alloc(256000);
        for (let y = 0; y < 200; y++) {
            const row = Math.floor((y * 240 + 120) / 200); // an output row inside row y's span
            decoded.copy(frame, y * 1280, (n * 240 + row) * 1280, (n * 240 + row + 1) * 1280);
        }
        phases.push(at_button.by_hash.get(sha(frame)));
    }
    assert.ok(phases.every((p) => p !== undefined), 'every frame is one the tool renders');
    assert.ok(phases.every((p, n) => p === (phases[0] + n) % 256),
              `one whole loop in order: ${phases.slice(0, 8).join(', ')}, ...`);
    await page.context().close();
});
