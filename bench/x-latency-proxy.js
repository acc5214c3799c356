// A forwarder in front of the X server that delays everything it carries both ways, as a remote
// or busy display does: clients given its display name talk to the server with that much more
// latency, each way. It listens on TCP (display "127.0.0.1:<number>") and talks to the server
// on its local socket.
import { createConnection, createServer } from 'node:net';

const FIRST_DISPLAY_NUMBER = 200;
const LAST_DISPLAY_NUMBER = 299;
const X_TCP_PORT_BASE = 6000;

/** Sends each chunk that `from` yields to `to` after the delay, in order. */
function forwardDelayed(from, to, delayMs) {
    from.on('data', (chunk) => setTimeout(() => to.destroyed || to.write(chunk), delayMs));
    from.on('end', () => setTimeout(() => to.end(), delayMs));
    from.on('error', () => to.destroy());
}

export class XLatencyProxy {
    /** Starts a forwarder to the server of `display` (":<number>") with a delay each way. */
    static async start(display, delayMs) {
        const proxy = new XLatencyProxy(display, delayMs);
        await proxy.listen();
        return proxy;
    }

    constructor(display, delayMs) {
        this.serverSocket = `/tmp/.X11-unix/X${/^:(\d+)/.exec(display)[1]}`;
        this.delayMs = delayMs;
        this.connections = new Set();
    }

    /** The display name that reaches the server through the forwarder. */
    get display() { return `127.0.0.1:${this.number}`; }

    async listen() {
        for (let number = FIRST_DISPLAY_NUMBER; number <= LAST_DISPLAY_NUMBER; ++number) {
            const server = createServer((client) => this.accept(client));
            const listening = await new Promise((resolve) => {
                server.once('error', () => resolve(false));
                server.listen(X_TCP_PORT_BASE + number, '127.0.0.1', () => resolve(true));
            });
            if (listening) {
                this.server = server;
                this.number = number;
                return;
            }
        }
        throw new Error('no free display number for the X latency proxy');
    }

    accept(client) {
        client.setNoDelay(true);
        const server = createConnection(this.serverSocket);
        for (const socket of [client, server]) {
            this.connections.add(socket);
            socket.on('close', () => this.connections.delete(socket));
        }
        forwardDelayed(client, server, this.delayMs);
        forwardDelayed(server, client, this.delayMs);
    }

    stop() {
        for (const socket of this.connections)
            socket.destroy();
        return new Promise((resolve) => this.server.close(resolve));
    }
}
