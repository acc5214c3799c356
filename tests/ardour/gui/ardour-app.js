// Ardour 7 started on a session file, as a user starts it, as a child process: what it writes is
// kept as its log; its helper and uncollected helpers are read from /proc.
import { spawn } from 'node:child_process';

import { pageProcessesOf, zombiesOf } from '../../e2e/support/processes.js';

// Ardour's own output goes to stdout, Levrin's to stderr: a line may start amid another.
const HELPER_ENDED = /Levrin: the browser helper ended: [^\n]*/g;

export class ArdourApp {
    constructor(sessionFile, environment) {
        this.log = '';
        this.ended = undefined;
        this.process = spawn('ardour', [sessionFile], {
            env: { ...process.env, ...environment },
            stdio: ['ignore', 'pipe', 'pipe'],
        });
        this.process.stdout.on('data', (chunk) => { this.log += chunk; });
        this.process.stderr.on('data', (chunk) => { this.log += chunk; });
        this.exited = new Promise((resolve) => this.process.on('exit', (code, signal) => {
            this.ended = { code, signal };
            resolve(this.ended);
        }));
    }

    get pid() { return this.process.pid; }

    get running() { return this.ended === undefined; }

    /** The pid of Ardour's running WebKit helper other than `excluding`, or undefined. */
    helperPid(excluding) {
        return pageProcessesOf(this.pid)
            .find((process) => process.name === 'LevrinWebHelper' && process.pid !== excluding)?.pid;
    }

    /** Helpers that ended and were not collected. Ardour's own short-lived children (such as
        gsettings) are its business and may wait a moment for it. */
    helperZombies() {
        return zombiesOf(this.pid).filter((process) => process.name === 'LevrinWebHelper');
    }

    /** What Levrin logged each time its helper ended. */
    helperEndedLines() {
        return [...this.log.matchAll(HELPER_ENDED)].map((match) => match[0]);
    }

    /** Ends Ardour at once; used only when a check has already failed. */
    kill() {
        if (this.running)
            this.process.kill('SIGKILL');
        return this.exited;
    }
}
