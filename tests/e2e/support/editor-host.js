// The project's host program with a display (LevrinEditorHost), started as a child process and
// driven through its command lines; everything it writes to stderr is kept as its log.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createInterface } from 'node:readline';

const REPLY_PREFIX = '@host ';
const REPLY_TIMEOUT_MS = 30000;

/** The commands that go to one instance in the host; send(line) delivers them. */
class InstanceCommands {
    openEditor() { return this.send('open'); }
    closeEditor() { return this.send('close'); }
    /** Unmaps the editor's window, or maps it again, leaving the editor as it is. */
    hideEditor() { return this.send('hide'); }
    showEditor() { return this.send('show'); }
    parameter(name) { return this.send(`get ${name}`); }
    setParameter(name, normalisedValue) { return this.send(`set ${normalisedValue} ${name}`); }
    takeGestures() { return this.send('gestures'); }
    saveState(file) { return this.send(`save ${file}`); }
    reloadFromState(file) { return this.send(`reload ${file}`); }
    /** Removes the instance, its editor with it, as a host removes a plug-in from a track. */
    destroy() { return this.send('destroy'); }
}

/** One instance in the host, addressed by its index. */
class HostedInstance extends InstanceCommands {
    constructor(host, index) {
        super();
        this.host = host;
        this.index = index;
    }

    send(line) { return this.host.command(`on ${this.index} ${line}`); }
}

/** The host; the instance commands on it go to its first instance. */
export class EditorHost extends InstanceCommands {
    /** Starts the host on the bundle with extra environment; resolves once it plays audio. */
    static async start(bundle, environment = {}) {
        const host = new EditorHost(bundle, environment);
        await host.nextReply();
        return host;
    }

    constructor(bundle, environment) {
        super();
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

    send(line) { return this.command(line); }

    /** The instance the host gave the index. */
    instance(index) { return new HostedInstance(this, index); }

    /** Loads one more instance of the bundle, playing audio at once; resolves with it. */
    async loadInstance() {
        const { instance } = await this.command('load');
        return this.instance(instance);
    }

    /** Sets a variable in the host's environment, which the programs the plug-in starts from
        now on inherit. */
    setEnvironment(name, value) { return this.command(`setenv ${name} ${value}`); }
    /** Empties the host's environment, as some hosts do before they start processes. */
    clearEnvironment() { return this.command('clearenv'); }

    /** What the run loop table of a host with run loops per editor holds: its registrations, the
        distinct handler and descriptor pairs among them, and the registrations it let go of
        when they outlived the last editor. */
    runLoopHoldings() { return this.command('runloop'); }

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
