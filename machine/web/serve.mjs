// The page's own static server: the files under one folder, on 127.0.0.1 only.
//   node machine/web/serve.mjs [FOLDER] [PORT]     (defaults: build-web, 8000; 0 picks one)
// A file is served only if its real path lies inside the folder's real path, so no symbolic
// link leads out of it. Browsers revalidate every file (ETag, Last-Modified, 304), so a
// rebuilt page is picked up on reload and an unchanged one is not downloaded again.
import { createServer } from 'node:http';
import { open, realpath, stat } from 'node:fs/promises';
import { createHash } from 'node:crypto';
import { extname, join, sep } from 'node:path';
import { pathToFileURL } from 'node:url';
import { promisify } from 'node:util';
import { gzip } from 'node:zlib';

const gzip_async = promisify(gzip);

const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.raw': 'application/octet-stream',
};

// Whether an Accept-Encoding header lets the answer be gzipped: gzip (or *) with q above 0.
export function accepts_gzip(header) {
    let gzip_q, any_q;
    for (const part of (header ?? '').split(',')) {
        const [coding, ...parameters] = part.split(';').map((s) => s.trim().toLowerCase());
        const q_parameter = parameters.find((p) => p.startsWith('q='));
        const q = q_parameter === undefined ? 1 : Number(q_parameter.slice(2));
        if (coding === 'gzip' || coding === 'x-gzip')
            gzip_q = q;
        else if (coding === '*')
            any_q = q;
    }
    return (gzip_q ?? any_q ?? 0) > 0;
}

// If-None-Match holds this tag or *; weak and strong tags compare alike.
function tag_matches(header, etag) {
    const bare = (tag) => tag.trim().replace(/^W\//, '');
    return header.split(',').some((tag) => tag.trim() === '*' || bare(tag) === bare(etag));
}

function not_modified(request, file) {
    const none_match = request.headers['if-none-match'];
    if (none_match !== undefined)
        return tag_matches(none_match, file.etag);
    const since = Date.parse(request.headers['if-modified-since'] ?? '');
    // HTTP dates have whole seconds.
    return !Number.isNaN(since) && Math.floor(file.mtime_ms / 1000) * 1000 <= since;
}

function plain(response, status, message, headers = {}) {
    const body = `${message}\n`;
    response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8',
                                 'Content-Length': Buffer.byteLength(body), ...headers });
    response.end(response.req.method === 'HEAD' ? undefined : body);
}

// Resolves to { server, url } once listening.
export async function serve(folder, port = 0) {
    const root = await realpath(folder);
    if (!(await stat(root)).isDirectory())
        throw new Error('not a folder');
    const inside = root.endsWith(sep) ? root : root + sep;
    // Contents, tags and gzipped bodies by real path, kept while size and time stay the same.
    const cache = new Map();

    async function read(real_path) {
        const handle = await open(real_path);
        try {
            const info = await handle.stat();
            if (info.isDirectory())
                return 'directory';
            if (!info.isFile())
                return null;
            const known = cache.get(real_path);
            if (known && known.size === info.size && known.mtime_ms === info.mtimeMs &&
                known.ino === info.ino)
                return known;
            const body = await handle.readFile();
            const hash = createHash('sha256').update(body).digest('base64url').slice(0, 22);
            const file = { size: info.size, mtime_ms: info.mtimeMs, ino: info.ino, body,
                           etag: `"${hash}"`, gzip_etag: `"${hash}-gzip"`, gzipped: null };
            cache.set(real_path, file);
            return file;
        } finally {
            await handle.close();
        }
    }

    async function answer(request, response) {
        if (request.method !== 'GET' && request.method !== 'HEAD')
            return plain(response, 405, 'Method Not Allowed', { Allow: 'GET, HEAD' });
        let url, name;
        try {
            url = new URL(request.url, 'http://localhost');
            name = decodeURIComponent(url.pathname);
        } catch {
            return plain(response, 400, 'Bad Request');
        }
        if (name.endsWith('/'))
            name += 'index.html';
        const parts = name.split('/').slice(1);
        // No hidden files, no way up (a decoded %2F can still spell ..).
        if (parts.some((part) => part.startsWith('.') || part === '' || part.includes('\0')))
            return plain(response, 404, 'Not Found');
        let real_path;
        try {
            real_path = await realpath(join(root, ...parts));
        } catch {
            return plain(response, 404, 'Not Found');
        }
        if (!real_path.startsWith(inside))
            return plain(response, 404, 'Not Found');
        let file;
        try {
            file = await read(real_path);
        } catch {
            return plain(response, 404, 'Not Found');
        }
        if (file === 'directory') // relative URLs in its page need the slash
            return plain(response, 301, 'Moved Permanently',
                         { Location: `${url.pathname}/${url.search}` });
        const type = types[extname(name)];
        if (!file || !type)
            return plain(response, 404, 'Not Found');

        let body = file.body;
        let etag = file.etag;
        const headers = { 'Content-Type': type, 'Cache-Control': 'no-cache',
                          'Last-Modified': new Date(file.mtime_ms).toUTCString(),
                          Vary: 'Accept-Encoding', 'X-Content-Type-Options': 'nosniff' };
        if (accepts_gzip(request.headers['accept-encoding'])) {
            file.gzipped ??= gzip_async(file.body, { level: 9 });
            const gzipped = await file.gzipped;
            if (gzipped.length < body.length) {
                body = gzipped;
                etag = file.gzip_etag;
                headers['Content-Encoding'] = 'gzip';
            }
        }
        headers.ETag = etag;
        if (not_modified(request, { etag, mtime_ms: file.mtime_ms })) {
            delete headers['Content-Type'];
            delete headers['Content-Encoding'];
            response.writeHead(304, headers).end();
            return;
        }
        headers['Content-Length'] = body.length;
        response.writeHead(200, headers);
        response.end(request.method === 'HEAD' ? undefined : body);
    }

    const server = createServer((request, response) => {
        answer(request, response).catch((error) => {
            console.error(`serve: ${request.url}: ${error.message}`);
            if (!response.headersSent)
                plain(response, 500, 'Internal Server Error');
            else
                response.destroy();
        });
    });
    return new Promise((ready, failed) => {
        server.once('error', failed);
        server.listen(port, '127.0.0.1', () => {
            ready({ server, url: `http://127.0.0.1:${server.address().port}/` });
        });
    });
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
    const folder = process.argv[2] ?? 'build-web';
    const port_text = process.argv[3] ?? '8000';
    const port = Number(port_text);
    if (process.argv.length > 4 || !/^\d+$/.test(port_text) || port > 65535) {
        console.error('usage: node serve.mjs [FOLDER] [PORT]   (PORT 0 to 65535)');
        process.exit(2);
    }
    try {
        const { url } = await serve(folder, port);
        console.log(`Serving ${folder} at ${url} (Ctrl-C stops)`);
    } catch (error) {
        const listening = error.syscall === 'listen';
        console.error(listening ? `serve: cannot listen on 127.0.0.1:${port}: ${error.message}`
                                : `serve: cannot serve ${folder}: ${error.message}`);
        process.exit(1);
    }
}
