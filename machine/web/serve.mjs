// A small static server for the browser build: the files of one folder (no subfolders),
// on 127.0.0.1 only.
//   node machine/web/serve.mjs [FOLDER] [PORT]     (defaults: build-web, 8000; 0 picks one)
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { resolve, extname, basename } from 'node:path';
import { pathToFileURL } from 'node:url';

const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.raw': 'application/octet-stream',
};

// Resolves to { server, url } once listening.
export function serve(folder, port = 0) {
    const root = resolve(folder);
    const server = createServer(async (request, response) => {
        let name;
        try {
            name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
        } catch {
            response.writeHead(400).end();
            return;
        }
        if (name === '/')
            name = '/index.html';
        const file = name.slice(1);
        const type = types[extname(file)];
        if (request.method !== 'GET' && request.method !== 'HEAD') {
            response.writeHead(405).end();
            return;
        }
        if (!type || file !== basename(file) || file.startsWith('.')) {
            response.writeHead(404).end();
            return;
        }
        try {
            const body = await readFile(resolve(root, file));
            response.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-cache' });
            response.end(request.method === 'HEAD' ? undefined : body);
        } catch {
            response.writeHead(404).end();
        }
    });
    return new Promise((ready, failed) => {
        server.once('error', failed);
        server.listen(port, '127.0.0.1', () => {
            ready({ server, url: `http://127.0.0.1:${server.address().port}/` });
        });
    });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
    const folder = process.argv[2] ?? 'build-web';
    const port = Number(process.argv[3] ?? 8000);
    try {
        const { url } = await serve(folder, port);
        console.log(`Serving ${folder} at ${url} (Ctrl-C stops)`);
    } catch (error) {
        console.error(`serve: cannot listen on 127.0.0.1:${port}: ${error.message}`);
        process.exit(1);
    }
}
