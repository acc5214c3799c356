// What /proc tells about the processes below a host: which they are, their CPU time and memory.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';

export const TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));

const PAGE_PROCESS_NAMES = [/^LevrinWebHelper/, /^WebKitWebProces/, /^WebKitNetworkPr/];

function readProcess(pid) {
    try {
        const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
        const nameEnd = stat.lastIndexOf(')');
        const [state, parent] = stat.slice(nameEnd + 2).split(' ');
        return { pid, name: stat.slice(stat.indexOf('(') + 1, nameEnd), state, parent: Number(parent) };
    } catch {
        return null;
    }
}

function allProcesses() {
    return readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))
        .map((entry) => readProcess(Number(entry))).filter((process) => process !== null);
}

/** The running processes below pid (children, their children, ...). */
export function descendantsOf(pid) {
    const processes = allProcesses();
    const found = [pid];
    for (let index = 0; index < found.length; ++index)
        for (const process of processes)
            if (process.parent === found[index] && process.state !== 'Z')
                found.push(process.pid);
    return processes.filter((process) => found.slice(1).includes(process.pid));
}

/** The children of pid that ended and were never collected. */
export function zombiesOf(pid) {
    return allProcesses().filter((process) => process.parent === pid && process.state === 'Z');
}

/** The CPU time (user and system) the process has used, in clock ticks; 0 once it has ended. */
export function cpuTicks(pid) {
    try {
        const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        return Number(fields[11]) + Number(fields[12]);
    } catch {
        return 0;
    }
}

/** The process's proportional share of memory (PSS) in kB; 0 once it has ended. */
export function pssKilobytes(pid) {
    try {
        return Number(/^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))[1]);
    } catch {
        return 0;
    }
}

/** The X server that scripts/run-under-xvfb.sh started beside this program, or undefined. */
export function xServerBesideThisProgram() {
    return descendantsOf(process.ppid).find((candidate) => candidate.name === 'Xvfb')?.pid;
}

/** Every running page process on the X display, wherever it now hangs in the process tree: WebKit's
    processes inherit the helper's environment, so one left without a parent is still found. */
export function pageProcessesOnDisplay(display) {
    return allProcesses().filter((process) => process.state !== 'Z' && isPageProcess(process)
        && displayOf(process.pid) === display).map(({ pid, name }) => ({ pid, name }));
}

function isPageProcess(process) {
    return PAGE_PROCESS_NAMES.some((name) => name.test(process.name));
}

function displayOf(pid) {
    try {
        return readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').find((entry) => entry.startsWith('DISPLAY='))
            ?.slice('DISPLAY='.length);
    } catch {
        return undefined;
    }
}

/** The WebKit helper and WebKit's processes below pid, as {pid, name}. */
export function pageProcessesOf(pid) {
    return descendantsOf(pid).filter(isPageProcess)
        .map(({ pid: processId, name }) => ({ pid: processId, name }));
}

/** True when the process has ended (or only waits, a zombie, for its parent to collect it). */
export function hasEnded(pid) {
    const process = readProcess(pid);
    return process === null || process.state === 'Z' || process.state === 'X';
}
