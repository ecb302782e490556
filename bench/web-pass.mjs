// Opens the browser benchmark (build-web/bench/bench.html) in headless chromium, once per run,
// prints each run's figures as the page shows them, then the median over the runs of each
// kernel's median, as lines `<kernel> <ms>` after the line `median of N runs:`.
//   RIPPLE_WEB_BUILD  folder of the browser build (default build-web)
//   CHROMIUM          the browser (default /usr/bin/chromium)
//   RUNS, ROUNDS, CALLS  page loads (default 3); rounds and calls per batch on each (15, 40)
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../machine/web/serve.mjs';

const root = fileURLToPath(new URL('..', import.meta.url));
// playwright-core as the browser tests install it (tests/web/).
const { chromium } = createRequire(resolve(root, 'tests/web/package.json'))('playwright-core');
const folder = resolve(root, process.env.RIPPLE_WEB_BUILD ?? 'build-web', 'bench');
const runs = Number(process.env.RUNS ?? 3);
const query = `rounds=${process.env.ROUNDS ?? 15}&calls=${process.env.CALLS ?? 40}`;

const { server, url } = await serve(folder, 0);
const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    // The sandbox needs a user other than root; CI runs as root.
    chromiumSandbox: process.getuid() !== 0,
    args: ['--disable-background-networking', '--disable-component-update', '--no-first-run',
           '--disable-gpu'],
});
const by_kernel = new Map();
try {
    for (let run = 1; run <= runs; run++) {
        const page = await browser.newPage();
        page.on('pageerror', (error) => console.error(`page error: ${error}`));
        await page.goto(`${url}bench.html?${query}`);
        await page.waitForSelector('body[data-done]', { timeout: 120000 });
        const status = await page.evaluate(() => document.body.dataset.done);
        const text = await page.textContent('#figures');
        await page.close();
        console.log(`run ${run}:\n${text.trimEnd()}`);
        if (status !== '0')
            throw new Error(`the benchmark page ended with status ${status}`);
        for (const [, name, ms] of text.matchAll(/^(\S+\/\S+|rgba) +([0-9.]+) +[0-9.]+$/gm))
            by_kernel.set(name, [...(by_kernel.get(name) ?? []), Number(ms)]);
    }
} finally {
    await browser.close();
    server.close();
}
const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const n = sorted.length;
    return n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
};
console.log(`median of ${runs} runs:`);
for (const [name, values] of by_kernel)
    console.log(`${name} ${median(values).toFixed(4)}`);
