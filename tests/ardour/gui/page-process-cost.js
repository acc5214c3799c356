// What Levrin's pages cost Ardour's machine: the CPU of the page processes (every WebKit helper below
// Ardour and WebKit's processes below them), of the X server and of Ardour itself over a window of
// time, and the page processes' proportional memory (PSS), as /proc tells them.
import {
    TICKS_PER_SECOND, cpuTicks, pageProcessesOf, pssKilobytes, xServerBesideThisProgram,
} from '../../e2e/support/processes.js';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const percent = (value) => `${value.toFixed(1)} %`;

export class PageProcessCost {
    constructor(hostPid) {
        this.hostPid = hostPid;
        this.xServerPid = xServerBesideThisProgram();
        if (this.xServerPid === undefined)
            throw new Error('no Xvfb beside this program: run it through scripts/run-under-xvfb.sh');
    }

    /** Percent of one core used over `windowMs` by the page processes running at its start
        (`pages`), the X server (`xServer`) and Ardour (`host`), with how many page processes ran. */
    async cpuOver(windowMs) {
        const pages = pageProcessesOf(this.hostPid);
        const groups = { pages: pages.map(({ pid }) => pid), xServer: [this.xServerPid], host: [this.hostPid] };
        const ticks = () => Object.fromEntries(Object.entries(groups)
            .map(([group, pids]) => [group, pids.map(cpuTicks)]));
        const before = ticks();
        const startedAt = process.hrtime.bigint();
        await pause(windowMs);
        const after = ticks();
        const elapsedSeconds = Number(process.hrtime.bigint() - startedAt) / 1e9;
        // A process that ended within the window no longer tells its time: it counts from zero.
        const used = (group) => after[group].reduce((sum, tick, index) => sum + Math.max(0, tick - before[group][index]), 0);
        const share = (group) => (100 * used(group)) / TICKS_PER_SECOND / elapsedSeconds;
        return { pages: share('pages'), xServer: share('xServer'), host: share('host'), processes: pages.length };
    }

    /** The page processes' PSS summed, in MB, with how many there are. */
    memory() {
        const pages = pageProcessesOf(this.hostPid);
        return { megabytes: pages.reduce((sum, { pid }) => sum + pssKilobytes(pid), 0) / 1024, processes: pages.length };
    }

    static describeCpu(cpu) {
        return `${cpu.processes} page processes ${percent(cpu.pages)}, Xvfb ${percent(cpu.xServer)}, `
            + `together ${percent(cpu.pages + cpu.xServer)} of a core; Ardour ${percent(cpu.host)}`;
    }

    static describeMemory(memory) {
        return `${memory.processes} page processes, ${memory.megabytes.toFixed(0)} MB PSS`;
    }
}
