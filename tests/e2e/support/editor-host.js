// The project's host program with a display (LevrinEditorHost), started as a child process and
// driven through its command lines; everything it writes to stderr is kept as its log.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createInterface } from 'node:readline';

const REPLY_PREFIX = '@host ';
const REPLY_TIMEOUT_MS = 30000;

export class EditorHost {
    /** Starts the host on the bundle with extra environment; resolves once it plays audio. */
    static async start(bundle, environment = {}) {
        const host = new EditorHost(bundle, environment);
        await host.nextReply();
        return host;
    }

    constructor(bundle, environment) {
        this.log = '';
        this.pendingReplies = [];
        this.waiters = [];
        this.process = spawn(process.env.LEVRIN_EDITOR_HOST, [bundle], {
            env: { ...process.env, ...environment },
            stdio: ['pipe', 'pipe', 'pipe'],
        });
        this.exited = new Promise((resolve) => this.process.on('exit', (code, signal) => resolve({ code, signal })));
        this.process.stderr.on('data', (chunk) => { this.log += chunk; });
        createInterface({ input: this.process.stdout }).on('line', (line) => {
            if (line.startsWith(REPLY_PREFIX))
                this.deliver(JSON.parse(line.slice(REPLY_PREFIX.length)));
        });
    }

    get pid() { return this.process.pid; }

    /** Sends one command line and resolves with its answer; an answered error rejects. */
    async command(line) {
        this.process.stdin.write(line + '\n');
        const reply = await this.nextReply();
        if (reply.error !== undefined)
            throw new Error(`host command "${line}" failed: ${reply.error}`);
        return reply;
    }

    openEditor() { return this.command('open'); }
    closeEditor() { return this.command('close'); }
    parameter(name) { return this.command(`get ${name}`); }
    setParameter(name, normalisedValue) { return this.command(`set ${normalisedValue} ${name}`); }
    takeGestures() { return this.command('gestures'); }
    saveState(file) { return this.command(`save ${file}`); }
    reloadFromState(file) { return this.command(`reload ${file}`); }

    /** The host's resident memory in kB, as the kernel counts it. */
    residentKilobytes() {
        const status = readFileSync(`/proc/${this.pid}/status`, 'utf8');
        return Number(/^VmRSS:\s+(\d+) kB/m.exec(status)[1]);
    }

    /** Ends the host by closing its input; resolves with its exit code and signal. */
    async stop() {
        this.process.stdin.end();
        return this.exited;
    }

    deliver(reply) {
        const waiter = this.waiters.shift();
        if (waiter)
            waiter(reply);
        else
            this.pendingReplies.push(reply);
    }

    nextReply() {
        if (this.pendingReplies.length > 0)
            return Promise.resolve(this.pendingReplies.shift());

        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => reject(new Error(`no answer from the host:\n${this.log}`)), REPLY_TIMEOUT_MS);
            this.exited.then(({ code, signal }) => reject(new Error(`the host ended (${code ?? signal}):\n${this.log}`)));
            this.waiters.push((reply) => { clearTimeout(timer); resolve(reply); });
        });
    }
}
