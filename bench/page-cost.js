// Benchmark: what the editor's page costs while its meters move, as a user meets it: the built
// bundle in the project's editor host (audio playing in real time) on an X server of its own.
// Over windows of equal length it reads the CPU time (utime + stime in /proc/<pid>/stat) of the
// WebKit helper, WebKit's processes, the X server and the host, in three configurations taken in
// turn, so that all three see the same load on the machine:
//   moving  the meter pushes drawn as the page draws them;
//   idle    no pushes: the host is stopped (SIGSTOP), so nothing reaches the page;
//   floor   the pushes arrive but the page ignores them (updateMeters replaced by a no-op).
// It prints every window and the median per configuration, and asserts nothing.
//
//   LEVRIN_EDITOR_HOST=<LevrinEditorHost> LEVRIN_BUNDLE=<Levrin.vst3> \
//     scripts/run-under-xvfb.sh node --experimental-websocket bench/page-cost.js [rounds] [seconds]
import { readFileSync } from 'node:fs';

import { EditorSession } from '../tests/e2e/support/editor-session.js';
import { TICKS_PER_SECOND, cpuTicks, xServerBesideThisProgram } from '../tests/e2e/support/processes.js';

const rounds = Number(process.argv[2] ?? 3);
const windowSeconds = Number(process.argv[3] ?? 10);
const SETTLE_MS = 1000;
const PAGE_COLUMNS = ['LevrinWebHelper', 'WebKitWebProcess', 'WebKitNetworkProcess'];
const COLUMNS = [...PAGE_COLUMNS, 'page', 'Xvfb', 'host'];
const HEADINGS = ['helper', 'webproc', 'network', 'page', 'xserver', 'host'];

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const loadAverage = () => readFileSync('/proc/loadavg', 'utf8').split(' ')[0];

/** Replaces the page's updateMeters with one that counts each push and draws it or not. */
function countPushes(page, draw) {
    return page.evaluate(`(() => {
        window.benchDraw ??= window.updateMeters;
        window.benchPushes = 0;
        window.updateMeters = (record) => { window.benchPushes += 1; ${draw ? 'window.benchDraw(record);' : ''} };
        return true;
    })()`);
}

const CONFIGURATIONS = {
    moving: { enter: (session) => countPushes(session.page, true), leave: async () => {} },
    idle: {
        enter: async (session) => { process.kill(session.host.pid, 'SIGSTOP'); },
        leave: async (session) => { process.kill(session.host.pid, 'SIGCONT'); },
    },
    floor: { enter: (session) => countPushes(session.page, false), leave: async () => {} },
};

/** Percent of one core per column over one window of the configuration. */
async function measure(session, processes, configuration) {
    await configuration.enter(session);
    await pause(SETTLE_MS);
    const pushCount = () => (configuration === CONFIGURATIONS.idle ? 0 : session.page.evaluate('window.benchPushes'));
    const pushesBefore = await pushCount();
    const before = processes.map(({ pid }) => cpuTicks(pid));
    const start = process.hrtime.bigint();
    await pause(windowSeconds * 1000);
    const after = processes.map(({ pid }) => cpuTicks(pid));
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    const pushes = (await pushCount()) - pushesBefore;
    const load = loadAverage();
    await configuration.leave(session);

    const percent = {};
    processes.forEach(({ column }, i) => {
        percent[column] = (percent[column] ?? 0) + (100 * (after[i] - before[i])) / TICKS_PER_SECOND / seconds;
    });
    percent.page = PAGE_COLUMNS.reduce((sum, column) => sum + (percent[column] ?? 0), 0);
    return { percent, pushesPerSecond: pushes / seconds, load };
}

/** The processes to watch, each with the column it is counted in. */
function watchedProcesses(session) {
    const page = session.pageProcesses().map(({ pid, name }) => ({
        pid, column: COLUMNS.find((column) => column.startsWith(name)),
    }));
    const xServer = xServerBesideThisProgram();
    if (xServer === undefined)
        console.log('no Xvfb beside this program: run it through scripts/run-under-xvfb.sh to see the X server');
    return [...page, ...(xServer ? [{ pid: xServer, column: 'Xvfb' }] : []), { pid: session.host.pid, column: 'host' }];
}

const row = (cells) => cells.map((cell, i) => String(cell).padStart(i === 0 ? 7 : 9)).join('');
const figures = (percent) => COLUMNS.map((column) => (percent[column] ?? NaN).toFixed(1));

function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    const middle = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const session = await EditorSession.start();
try {
    await session.openEditor();
    const processes = watchedProcesses(session);
    console.log(`% of one core over ${windowSeconds} s windows; ${rounds} rounds; ${TICKS_PER_SECOND} ticks/s`);
    console.log('helper: LevrinWebHelper; webproc, network: WebKitWebProcess, WebKitNetworkProcess;');
    console.log('page: the three together; xserver: Xvfb; host: LevrinEditorHost; load: 1-minute load average');
    console.log(row(['config', ...HEADINGS, 'pushes/s', 'load']));

    const results = Object.fromEntries(Object.keys(CONFIGURATIONS).map((name) => [name, []]));
    for (let round = 0; round < rounds; ++round) {
        for (const [name, configuration] of Object.entries(CONFIGURATIONS)) {
            const result = await measure(session, processes, configuration);
            results[name].push(result);
            console.log(row([name, ...figures(result.percent), result.pushesPerSecond.toFixed(1), result.load]));
        }
    }

    console.log('median per configuration:');
    for (const [name, runs] of Object.entries(results)) {
        const medians = Object.fromEntries(COLUMNS.map((column) => [column, median(runs.map((run) => run.percent[column]))]));
        console.log(row([name, ...figures(medians), median(runs.map((run) => run.pushesPerSecond)).toFixed(1), '']));
    }
} finally {
    await session.stop();
}
