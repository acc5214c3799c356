// Benchmark: what opening editors costs in the project's editor host, with one and with eight
// instances playing audio in real time, on an X server of its own. For each editor it prints the
// time from the host's open command to its page drawn with its values (a meter push drawn and its
// own gain offset shown; read through WebKit's inspector, which adds its own polling), then, with
// every editor open, the memory (PSS) of the page processes (the helper and WebKit's), and the CPU
// of those and of the X server over a window with the editors shown, hidden (their windows
// unmapped, as Ardour hides a closed plug-in window) and with no editor open at all; last, the
// time until each page draws a push once shown again. It asserts nothing.
//
//   LEVRIN_EDITOR_HOST=<LevrinEditorHost> LEVRIN_BUNDLE=<Levrin.vst3> \
//     scripts/run-under-xvfb.sh node --experimental-websocket bench/editor-host-editors.js [seconds]
import { EditorHost } from '../tests/e2e/support/editor-host.js';
import {
    ReadyPages, freeLocalAddress, gainOffsetRange, toNormalised, waitForMeterPushes,
} from '../tests/e2e/support/editor-session.js';
import { inspectorEnvironment } from '../tests/e2e/support/page-inspector.js';
import {
    TICKS_PER_SECOND, cpuTicks, pageProcessesOf, pssKilobytes, xServerBesideThisProgram,
} from '../tests/e2e/support/processes.js';

const windowSeconds = Number(process.argv[2] ?? 10);
const EDITOR_COUNTS = [1, 8];
const PAGE_READY_TIMEOUT_MS = 60000;
const SETTLE_MS = 1000;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const seconds = (startNs) => Number(process.hrtime.bigint() - startNs) / 1e9;
const gainText = (index) => `+${index + 1}.0`;

/** Percent of one core used by the processes over a window. */
async function cpuPercent(pids) {
    const before = pids.map(cpuTicks);
    const start = process.hrtime.bigint();
    await pause(windowSeconds * 1000);
    const used = pids.map(cpuTicks).reduce((sum, ticks, i) => sum + ticks - before[i], 0);
    return (100 * used) / TICKS_PER_SECOND / seconds(start);
}

async function measureEditors(count) {
    const host = await EditorHost.start(process.env.LEVRIN_BUNDLE);
    try {
        const instances = [host.instance(0)];
        while (instances.length < count)
            instances.push(await host.loadInstance());
        for (const [index, instance] of instances.entries())
            await instance.setParameter('Gain Offset', toNormalised(gainOffsetRange, index + 1));

        const xServer = xServerBesideThisProgram();
        const noEditor = await cpuPercent([xServer]);

        const readyPages = new ReadyPages("document.getElementById('gain-value').textContent");
        const pages = [];
        const openSeconds = [];
        // A bundle that starts a helper per editor needs an inspector address per helper.
        const addresses = [];
        for (const [index, instance] of instances.entries()) {
            addresses.push(await freeLocalAddress());
            const [name, value] = Object.entries(inspectorEnvironment(addresses.at(-1)))[0];
            await host.setEnvironment(name, value);
            const start = process.hrtime.bigint();
            await instance.openEditor();
            pages.push(await readyPages.connect(addresses, gainText(index), PAGE_READY_TIMEOUT_MS));
            openSeconds.push(seconds(start));
        }

        await pause(SETTLE_MS);
        const pageProcesses = pageProcessesOf(host.pid);
        const pssMb = pageProcesses.reduce((sum, { pid }) => sum + pssKilobytes(pid), 0) / 1024;
        const watched = [...pageProcesses.map(({ pid }) => pid), xServer];
        const shown = await cpuPercent(watched);

        for (const instance of instances)
            await instance.hideEditor();
        await pause(SETTLE_MS);
        const hidden = await cpuPercent(watched);

        const showSeconds = [];
        for (const [index, instance] of instances.entries()) {
            const start = process.hrtime.bigint();
            await instance.showEditor();
            await waitForMeterPushes(pages[index], 1, PAGE_READY_TIMEOUT_MS);
            showSeconds.push(seconds(start));
        }
        pages.forEach((page) => page.close());

        return { count, openSeconds, showSeconds, pssMb, processes: pageProcesses.length, noEditor, shown, hidden };
    } finally {
        await host.stop();
    }
}

const list = (values) => values.map((value) => value.toFixed(2)).join(' ');

console.log(`CPU in % of one core over ${windowSeconds} s windows: page processes (helper and WebKit's) and Xvfb`);
for (const count of EDITOR_COUNTS) {
    const result = await measureEditors(count);
    console.log(`${count} editor(s):`);
    console.log(`  open to page drawn with its values, s: ${list(result.openSeconds)}`);
    console.log(`  page processes: ${result.processes}, PSS ${result.pssMb.toFixed(0)} MB`);
    console.log(`  CPU: no editor (Xvfb) ${result.noEditor.toFixed(1)} %, shown ${result.shown.toFixed(1)} %, `
        + `hidden ${result.hidden.toFixed(1)} %`);
    console.log(`  shown again to a push drawn, s: ${list(result.showSeconds)}`);
}
