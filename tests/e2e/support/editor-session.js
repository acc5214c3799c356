// One run of the host with the plug-in's editor: the host process, the page it shows (read
// through WebKit's inspector) and the editor's place on the screen.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';

import { EditorHost } from './editor-host.js';
import { PageInspector, inspectorEnvironment } from './page-inspector.js';
import { pollUntil } from './poll.js';
import { hasEnded, pageProcessesOf } from './processes.js';

// A helper gets 30 s to start on a loaded machine; its page loads after that.
const PAGE_READY_TIMEOUT_MS = 60000;
// The helper lingers 5 s after its last view before it ends with WebKit's processes.
const PROCESS_END_TIMEOUT_MS = 30000;
export const RESOURCE_MISS = 'Levrin: Resource not found:';

/** Normalised value of a linear decibel range, and back. */
export const gainOffsetRange = { startDb: -40, endDb: 40 };
export const trimRange = { startDb: -6, endDb: 6 };
export const toNormalised = (range, db) => (db - range.startDb) / (range.endDb - range.startDb);
export const toDecibels = (range, normalised) => range.startDb + normalised * (range.endDb - range.startDb);

const FIRST_UNPRIVILEGED_PORT = 1024;
const PORT_TRIES = 100;

/** Whether a listener could take the port on the loopback address now. */
function canListenOn(port) {
    return new Promise((resolve) => {
        const server = createServer();
        server.on('error', () => resolve(false));
        server.listen(port, '127.0.0.1', () => server.close(() => resolve(true)));
    });
}

/** A local address with a port that nothing listens on now, below the range from which the system
    picks ports by itself (for outgoing connections and listeners on port 0): on a busy machine,
    such a port was seen taken by another program before the helper given it had started. */
export async function freeLocalAddress() {
    const [firstEphemeralPort] = readFileSync('/proc/sys/net/ipv4/ip_local_port_range', 'utf8')
        .trim().split(/\s+/).map(Number);
    for (let tries = 0; tries < PORT_TRIES; ++tries) {
        const port = FIRST_UNPRIVILEGED_PORT
            + Math.floor(Math.random() * (firstEphemeralPort - FIRST_UNPRIVILEGED_PORT));
        if (await canListenOn(port))
            return `127.0.0.1:${port}`;
    }
    throw new Error(`no free port below ${firstEphemeralPort} in ${PORT_TRIES} tries`);
}

const PAGE_LOADED = `document.readyState === 'complete' && location.href === 'juce://juce.backend/'`;
const PAGE_READY = `${PAGE_LOADED} && document.getElementById('input-db-peak').textContent !== '-inf'`;

/** The inspector of the page listed at the address, once the page has loaded and drawn a meter
    push, or only loaded: an editor whose window is not mapped yet gets no pushes. */
export async function connectToReadyPage(address, { timeoutMs = PAGE_READY_TIMEOUT_MS, loadedOnly = false } = {}) {
    const page = await PageInspector.connect(address);
    try {
        await page.waitFor(loadedOnly ? PAGE_LOADED : PAGE_READY, (ready) => ready === true, timeoutMs);
    } catch (error) {
        page.close();
        throw error;
    }
    return page;
}

/** The pages of several editors, each told by the value of a page expression (its key) and
    connected to once. Their inspectors may be listed at several addresses: one helper may show
    several pages, and helpers started one per editor each serve an address of their own. */
export class ReadyPages {
    constructor(keyExpression) {
        this.keyExpression = keyExpression;
        this.connected = new Set();
    }

    /** The inspector of the page that, once ready, shows the key, among the pages listed at any
        of the addresses and not connected to yet. Its key may show only once the values reach
        the page. */
    connect(addresses, key, timeoutMs = PAGE_READY_TIMEOUT_MS) {
        const deadline = Date.now() + timeoutMs;
        const findOnce = async () => {
            for (const address of addresses) {
                // The address of a helper that has ended lists nothing.
                const socketPaths = await PageInspector.pageSocketPaths(address).catch(() => []);
                for (const socketPath of socketPaths.filter((path) => !this.connected.has(address + path))) {
                    const page = await PageInspector.open(address, socketPath);
                    try {
                        await page.waitFor(`(${PAGE_READY}) && (${this.keyExpression})`,
                            (value) => value === key, Math.max(0, deadline - Date.now()));
                        this.connected.add(address + socketPath);
                        return page;
                    } catch {
                        page.close();
                    }
                }
            }
            return null;
        };
        return pollUntil(findOnce, (page) => page !== null, timeoutMs, `a ready page showing ${key}`);
    }
}

/** Waits until the page has drawn `count` meter pushes from now on, each with other values
    than the one before. */
export async function waitForMeterPushes(page, count, timeoutMs) {
    await page.evaluate(`(() => {
        if (window.e2eMeterRecords === undefined) {
            const draw = window.updateMeters;
            window.updateMeters = (record) => {
                const values = JSON.stringify(record);
                if (values !== window.e2eLastMeterValues)
                    window.e2eMeterRecords += 1;
                window.e2eLastMeterValues = values;
                draw(record);
            };
        }
        window.e2eMeterRecords = 0;
        return true;
    })()`);
    return page.waitFor('window.e2eMeterRecords', (records) => records >= count, timeoutMs);
}

export class EditorSession {
    static async start(bundle = process.env.LEVRIN_BUNDLE) {
        const session = new EditorSession();
        session.inspectorAddress = await freeLocalAddress();
        session.host = await EditorHost.start(bundle, inspectorEnvironment(session.inspectorAddress));
        return session;
    }

    /** Opens the editor and waits until its page has loaded and drawn a meter push, or only
        loaded. Its helper serves its inspector on a fresh address: under load, the address of the
        helper before was seen taken when the next one started ("Address already in use"). */
    async openEditor({ loadedOnly = false } = {}) {
        this.inspectorAddress = await freeLocalAddress();
        const [name, value] = Object.entries(inspectorEnvironment(this.inspectorAddress))[0];
        await this.host.setEnvironment(name, value);
        const bounds = await this.host.openEditor();
        await this.connectToPage({ loadedOnly });
        return bounds;
    }

    /** Reads the page that the editor's current helper shows, once it has loaded and drawn a
        meter push, or only loaded. */
    async connectToPage({ loadedOnly = false } = {}) {
        this.page?.close();
        try {
            this.page = await connectToReadyPage(this.inspectorAddress, { loadedOnly });
        } catch (error) {
            // What the host logged tells of a helper that ended, or never started.
            error.message += `\npage processes: ${JSON.stringify(this.pageProcesses())}\nthe host's log:\n${this.host.log}`;
            throw error;
        }
    }

    /** Closes the editor and waits until the page's processes have ended; resolves with those
        processes. */
    async closeEditor() {
        const pageProcesses = this.pageProcesses();
        this.page?.close();
        this.page = undefined;
        await this.host.closeEditor();

        await pollUntil(() => pageProcesses.filter((process) => !hasEnded(process.pid)),
            (running) => running.length === 0, PROCESS_END_TIMEOUT_MS, 'the page processes after the editor closed');
        return pageProcesses;
    }

    /** Ends the host; resolves with its exit code and signal. */
    async stop() {
        this.page?.close();
        return this.host.stop();
    }

    text(id) {
        return this.page.evaluate(`document.getElementById(${JSON.stringify(id)}).textContent`);
    }

    waitForText(id, expected, timeoutMs = 5000) {
        return this.page.waitFor(`document.getElementById(${JSON.stringify(id)}).textContent`,
            (text) => text === expected, timeoutMs);
    }

    /** An element's box on the X screen: the page's view box moved to the editor's place, asked
        afresh because the window manager may move the window after it opened. */
    async screenRect(id) {
        const editor = await this.host.openEditor();
        const box = await this.page.evaluate(
            `JSON.stringify(document.getElementById(${JSON.stringify(id)}).getBoundingClientRect())`);
        const { x, y, width, height } = JSON.parse(box);
        return { x: editor.x + x, y: editor.y + y, width, height };
    }

    async screenCentre(id) {
        const rect = await this.screenRect(id);
        return { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 };
    }

    /** The processes under the host that make up the page: the WebKit helper and WebKit's own. */
    pageProcesses() {
        return pageProcessesOf(this.host.pid);
    }

    /** The running WebKit helper's process id (other than `excluding`), or undefined: its
        windows, pop-up menus included, carry it. */
    helperPid(excluding) {
        return this.pageProcesses().find((process) => process.name === 'LevrinWebHelper' && process.pid !== excluding)?.pid;
    }

    /** The host's gesture counts, summed over reads until every gesture begun has ended. */
    async gesturesOnceEnded(timeoutMs = 5000) {
        const total = {};
        const addCounts = (counts) => {
            for (const [name, { begins, ends }] of Object.entries(counts)) {
                total[name] ??= { begins: 0, ends: 0 };
                total[name].begins += begins;
                total[name].ends += ends;
            }
            return total;
        };
        return pollUntil(async () => addCounts(await this.host.takeGestures()),
            (counts) => Object.keys(counts).length > 0 && Object.values(counts).every(({ begins, ends }) => ends >= begins),
            timeoutMs, 'the gestures reported to the host');
    }
}
