// A tiny static server for browser tests: it serves the page's files from
// Source/ui/public on a random loopback port, and the two bridge scripts
// from the pinned npm mirror of the framework's page-side library, under the
// same paths the plug-in's resource provider answers.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

export const REPO_ROOT = fileURLToPath(new URL('../../../', import.meta.url));
export const PUBLIC_DIR = join(REPO_ROOT, 'Source', 'ui', 'public');
const BRIDGE_DIR = join(REPO_ROOT, 'node_modules', 'juce-framework-frontend-mirror');

const BRIDGE_FILES = {
    '/js/juce/index.js': join(BRIDGE_DIR, 'index.js'),
    '/js/juce/check_native_interop.js': join(BRIDGE_DIR, 'check_native_interop.js'),
};

const MIME_TYPES = {
    '.html': 'text/html',
    '.js': 'application/javascript',
    '.jpg': 'image/jpeg',
    '.png': 'image/png',
};

function mimeTypeOf(filePath) {
    return MIME_TYPES[extname(filePath)] ?? 'application/octet-stream';
}

/** Maps a request path to a file, or null for a path outside the served tree. */
function filePathFor(requestPath) {
    if (requestPath in BRIDGE_FILES) return BRIDGE_FILES[requestPath];
    const filePath = resolve(PUBLIC_DIR, decodeURIComponent(requestPath.slice(1)));
    return filePath.startsWith(PUBLIC_DIR + sep) ? filePath : null;
}

async function answer(request, response, routes, requests) {
    const requestPath = new URL(request.url, 'http://127.0.0.1').pathname;
    requests.push(requestPath);
    const servedPath = requestPath === '/' ? '/index.html' : requestPath;
    const headers = { 'Cache-Control': 'no-store' };

    const route = routes[servedPath];
    if (route !== undefined) {
        const { body, type = 'application/javascript', status = 200 } =
            typeof route === 'string' ? { body: route } : route;
        response.writeHead(status, { ...headers, 'Content-Type': type });
        response.end(body);
        return;
    }

    const filePath = filePathFor(servedPath);
    try {
        if (filePath === null) throw new Error('outside the served tree');
        const body = await readFile(filePath);
        response.writeHead(200, { ...headers, 'Content-Type': mimeTypeOf(filePath) });
        response.end(body);
    } catch {
        response.writeHead(404, headers);
        response.end();
    }
}

/**
 * Starts the server on 127.0.0.1 with a port chosen by the system.
 *
 * `routes` replaces chosen paths ("/" is "/index.html"): a string is served as JavaScript, an object
 * gives `{ body, type, status }` (e.g. `{ status: 404 }` to make a file
 * missing). Every requested path is appended to `requests`.
 */
export async function startStaticServer({ routes = {} } = {}) {
    const requests = [];
    const server = createServer((request, response) => {
        answer(request, response, routes, requests).catch(() => response.destroy());
    });
    await new Promise((resolveListen) => server.listen(0, '127.0.0.1', resolveListen));
    const { port } = server.address();
    return {
        url: `http://127.0.0.1:${port}/`,
        requests,
        close: () => new Promise((resolveClose) => {
            server.closeAllConnections();
            server.close(() => resolveClose());
        }),
    };
}
