// What /proc tells about the processes below a host.
import { readdirSync, readFileSync } from 'node:fs';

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

/** The WebKit helper and WebKit's processes below pid, as {pid, name}. */
export function pageProcessesOf(pid) {
    return descendantsOf(pid).filter((process) => PAGE_PROCESS_NAMES.some((name) => name.test(process.name)))
        .map(({ pid: processId, name }) => ({ pid: processId, name }));
}

/** True when the process has ended (or only waits, a zombie, for its parent to collect it). */
export function hasEnded(pid) {
    const process = readProcess(pid);
    return process === null || process.state === 'Z' || process.state === 'X';
}
