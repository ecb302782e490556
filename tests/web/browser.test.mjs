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
import { chromium } from 'playwright-core';
import { serve } from '../../machine/web/serve.mjs';

const root = resolve(import.meta.dirname, '../..');
const web_build = resolve(root, process.env.RIPPLE_WEB_BUILD ?? 'build-web');
const tool = resolve(root, process.env.RIPPLE_TOOL ?? 'build/ripple-tool');
const browser_path = process.env.CHROMIUM ?? '/usr/bin/chromium';
const page_files = ['index.html', 'page.css', 'page.js', 'input.js', 'retrace_clock.js',
                    'text_screen.js', 'ripple.js', 'ripple.wasm'];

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
    for (const file of page_files)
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
