// The page's own server (machine/web/serve.mjs) on a small folder: what it serves and what it
// refuses, its cache headers and conditional answers, gzip, HEAD and other methods.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { request as http_request } from 'node:http';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { gunzipSync } from 'node:zlib';
import { serve, accepts_gzip } from '../../machine/web/serve.mjs';

const server_script = resolve(import.meta.dirname, '../../machine/web/serve.mjs');
const modified = new Date('2001-02-03T04:05:06.789Z');
const script = Buffer.from('// compresses well\n' + 'console.log("ripple");\n'.repeat(400));

let work, site, server, url;

// Sends the path as given (no client-side clean-up of .. or %2e), with exactly these headers.
function fetch_raw(path, { method = 'GET', headers = {} } = {}) {
    return new Promise((done, failed) => {
        const request = http_request(url, { path, method, headers }, (response) => {
            const chunks = [];
            response.on('data', (chunk) => chunks.push(chunk));
            response.on('end', () => done({ status: response.statusCode,
                                            headers: response.headers,
                                            body: Buffer.concat(chunks) }));
        });
        request.on('error', failed);
        request.end();
    });
}

function write(name, contents) {
    writeFileSync(join(site, name), contents);
    utimesSync(join(site, name), modified, modified);
}

before(async () => {
    work = mkdtempSync(join(tmpdir(), 'ripple-serve-'));
    site = join(work, 'site');
    mkdirSync(join(site, 'sub'), { recursive: true });
    mkdirSync(join(site, 'empty'));
    mkdirSync(join(work, 'outside'));
    writeFileSync(join(work, 'secret.js'), 'outside the folder\n');
    writeFileSync(join(work, 'outside', 'a.js'), 'outside the folder\n');
    write('index.html', '<p>top</p>\n');
    write('ripple.js', script);
    write('tiny.js', ';');
    write('notes.txt', 'not a page file\n');
    write('.hidden.js', 'hidden\n');
    write('sub/index.html', '<p>sub</p>\n');
    write('sub/page.css', 'p {}\n');
    symlinkSync('ripple.js', join(site, 'link.js'));
    symlinkSync(join(work, 'secret.js'), join(site, 'secret.js'));
    symlinkSync('/etc/passwd', join(site, 'passwd.js'));
    symlinkSync(join(work, 'outside'), join(site, 'out'));
    ({ server, url } = await serve(site, 0));
});

after(() => {
    server?.close();
    if (work)
        rmSync(work, { recursive: true, force: true });
});

test('files inside the folder are served; nothing outside it, hidden or of other types', async () => {
    const cases = [
        ['/', 200, '<p>top</p>\n'],
        ['/index.html', 200, '<p>top</p>\n'],
        ['/sub/', 200, '<p>sub</p>\n'],
        ['/sub/page.css', 200, 'p {}\n'],
        ['/link.js', 200, script.toString()], // a link that stays inside
        ['/ripple.js?v=2', 200, script.toString()],
        ['/missing.js', 404],
        ['/empty/', 404], // a folder without a page
        ['/secret.js', 404], // links out of the folder
        ['/passwd.js', 404],
        ['/out/a.js', 404],
        ['/../secret.js', 404], // .. in every spelling
        ['/%2e%2e/secret.js', 404],
        ['/..%2fsecret.js', 404],
        ['/sub/..%2f..%2fsecret.js', 404],
        ['/sub/%2E%2E%2F%2E%2E%2Fsecret.js', 404],
        ['/.hidden.js', 404],
        ['/notes.txt', 404],
        ['/sub//page.css', 404],
        ['/ripple.js%00.html', 404],
        ['/%zz', 400],
    ];
    for (const [path, status, body] of cases) {
        const answer = await fetch_raw(path);
        assert.equal(answer.status, status, path);
        if (body !== undefined)
            assert.equal(answer.body.toString(), body, path);
        else
            assert.doesNotMatch(answer.body.toString(), /outside the folder|root:/, path);
    }
});

test('a folder named without its slash is redirected to it, so relative URLs work', async () => {
    for (const [path, location] of [['/sub', '/sub/'], ['/sub?x=1', '/sub/?x=1']]) {
        const answer = await fetch_raw(path);
        assert.equal(answer.status, 301, path);
        assert.equal(answer.headers.location, location, path);
    }
});

test('the server follows a folder that is itself a link', async () => {
    symlinkSync(site, join(work, 'site-link'));
    const linked = await serve(join(work, 'site-link'), 0);
    try {
        const answer = await new Promise((done) =>
            http_request(`${linked.url}sub/page.css`, (r) => done(r.statusCode)).end());
        assert.equal(answer, 200);
    } finally {
        linked.server.close();
    }
});

test('a file comes with its length, type, tag and date, to be revalidated', async () => {
    const answer = await fetch_raw('/ripple.js');
    assert.equal(answer.headers['content-length'], String(script.length));
    assert.equal(answer.headers['content-type'], 'text/javascript; charset=utf-8');
    assert.equal(answer.headers['content-encoding'], undefined);
    assert.equal(answer.headers['cache-control'], 'no-cache');
    assert.equal(answer.headers['last-modified'], 'Sat, 03 Feb 2001 04:05:06 GMT');
    assert.equal(answer.headers.vary, 'Accept-Encoding');
    assert.match(answer.headers.etag, /^"[^"]+"$/);
    assert.deepEqual(answer.body, script);
});

test('Accept-Encoding: gzip when it or * has a q above 0', () => {
    const cases = [
        [undefined, false], ['', false], ['identity', false], ['br', false],
        ['gzip', true], ['gzip, deflate, br', true], ['GZIP;q=0.5', true], ['x-gzip', true],
        ['gzip;q=0', false], ['gzip; q=0.0', false], ['*', true], ['*;q=0', false],
        ['deflate, *;q=0.1', true], ['gzip;q=0, *', false],
    ];
    for (const [header, gzip] of cases)
        assert.equal(accepts_gzip(header), gzip, String(header));
});

test('gzipped only when asked for and smaller, with a tag of its own', async () => {
    const plain = await fetch_raw('/ripple.js');
    const packed = await fetch_raw('/ripple.js', { headers: { 'Accept-Encoding': 'gzip, br' } });
    assert.equal(packed.headers['content-encoding'], 'gzip');
    assert.equal(packed.headers['content-length'], String(packed.body.length));
    assert.ok(packed.body.length < script.length / 10, `${packed.body.length} bytes`);
    assert.deepEqual(gunzipSync(packed.body), script);
    assert.notEqual(packed.headers.etag, plain.headers.etag);
    assert.equal(packed.headers.vary, 'Accept-Encoding');
    const refused = await fetch_raw('/ripple.js', { headers: { 'Accept-Encoding': 'gzip;q=0' } });
    assert.equal(refused.headers['content-encoding'], undefined);
    const tiny = await fetch_raw('/tiny.js', { headers: { 'Accept-Encoding': 'gzip' } });
    assert.equal(tiny.headers['content-encoding'], undefined);
    assert.equal(tiny.body.toString(), ';');
});

test('conditional requests: 304 without a body while tag or date still hold', async () => {
    const plain = await fetch_raw('/ripple.js');
    const packed = await fetch_raw('/ripple.js', { headers: { 'Accept-Encoding': 'gzip' } });
    const tag = plain.headers.etag;
    const cases = [
        [{ 'If-None-Match': tag }, 304],
        [{ 'If-None-Match': `W/${tag}` }, 304],
        [{ 'If-None-Match': `"other", ${tag}` }, 304],
        [{ 'If-None-Match': '*' }, 304],
        [{ 'If-None-Match': '"other"' }, 200],
        [{ 'If-None-Match': packed.headers.etag }, 200], // the tag of the gzipped body
        [{ 'If-None-Match': packed.headers.etag, 'Accept-Encoding': 'gzip' }, 304],
        [{ 'If-Modified-Since': 'Sat, 03 Feb 2001 04:05:06 GMT' }, 304],
        [{ 'If-Modified-Since': 'Sun, 04 Feb 2001 00:00:00 GMT' }, 304],
        [{ 'If-Modified-Since': 'Sat, 03 Feb 2001 04:05:05 GMT' }, 200],
        [{ 'If-Modified-Since': 'not a date' }, 200],
        // The tag decides when both are given.
        [{ 'If-None-Match': '"other"', 'If-Modified-Since': 'Sat, 03 Feb 2001 04:05:06 GMT' },
         200],
    ];
    for (const [headers, status] of cases) {
        const answer = await fetch_raw('/ripple.js', { headers });
        assert.equal(answer.status, status, JSON.stringify(headers));
        if (status === 304) {
            assert.equal(answer.body.length, 0);
            assert.ok(answer.headers.etag, 'a 304 repeats the tag');
            assert.equal(answer.headers['cache-control'], 'no-cache');
        }
    }
});

test('a changed file gets a new tag and date, so a reload fetches it', async () => {
    const before_change = await fetch_raw('/sub/page.css');
    writeFileSync(join(site, 'sub/page.css'), 'b {}\n'); // same length, other bytes
    const later = new Date(modified.getTime() + 10000);
    utimesSync(join(site, 'sub/page.css'), later, later);
    const answer = await fetch_raw('/sub/page.css',
                                   { headers: { 'If-None-Match': before_change.headers.etag } });
    assert.equal(answer.status, 200);
    assert.equal(answer.body.toString(), 'b {}\n');
    assert.notEqual(answer.headers.etag, before_change.headers.etag);
    assert.equal(answer.headers['last-modified'], 'Sat, 03 Feb 2001 04:05:16 GMT');
});

test('HEAD gives the headers of GET and no body', async () => {
    for (const headers of [{}, { 'Accept-Encoding': 'gzip' }]) {
        const get = await fetch_raw('/ripple.js', { headers });
        const head = await fetch_raw('/ripple.js', { method: 'HEAD', headers });
        assert.equal(head.status, 200);
        assert.equal(head.body.length, 0);
        assert.equal(head.headers['content-length'], String(get.body.length));
        for (const name of ['content-length', 'content-type', 'content-encoding', 'etag',
                            'last-modified', 'cache-control', 'vary'])
            assert.equal(head.headers[name], get.headers[name], name);
    }
    assert.equal((await fetch_raw('/missing.js', { method: 'HEAD' })).status, 404);
});

test('other methods are refused with 405 and the methods allowed', async () => {
    for (const method of ['POST', 'PUT', 'DELETE', 'OPTIONS', 'PATCH']) {
        const answer = await fetch_raw('/ripple.js', { method });
        assert.equal(answer.status, 405, method);
        assert.equal(answer.headers.allow, 'GET, HEAD', method);
    }
});

test('the command line: a bad port or folder ends with one line and its status', () => {
    const cases = [
        [[site, 'eighty'], 2, /^usage: /],
        [[site, '70000'], 2, /^usage: /],
        [[join(work, 'none'), '0'], 1, /^serve: cannot serve .*none: /],
        [[join(site, 'index.html'), '0'], 1, /^serve: cannot serve .*index.html: not a folder$/],
    ];
    for (const [args, status, message] of cases) {
        const run = spawnSync(process.execPath, [server_script, ...args], { encoding: 'utf8' });
        assert.equal(run.status, status, args.join(' '));
        assert.match(run.stderr.trimEnd(), message, args.join(' '));
        assert.equal(run.stderr.trimEnd().split('\n').length, 1, args.join(' '));
    }
});
