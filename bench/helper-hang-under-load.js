// Demonstration of the helper's hang rule on a loaded machine (not a test: it asserts nothing).
// It starts twice as many busy loops as the machine has cores, then, in each round, starts the
// project's editor host with three instances, opens their three editors one after the other
// without waiting for any page, and prints how long until every page is ready (drawn a meter push
// with its own gain offset) and whether the helper ended meanwhile or within the following
// seconds (long enough for the longest hang bound). Last, with the three editors open, it stops the
// helper (SIGSTOP) and prints how long until the plug-in killed it, with the line it logged.
//
//   LEVRIN_EDITOR_HOST=<LevrinEditorHost> LEVRIN_BUNDLE=<Levrin.vst3> \
//     scripts/run-under-xvfb.sh node --experimental-websocket bench/helper-hang-under-load.js [rounds]
import { spawn } from 'node:child_process';
import { availableParallelism, loadavg } from 'node:os';

import { EditorHost } from '../tests/e2e/support/editor-host.js';
import { ReadyPages, freeLocalAddress, gainOffsetRange, toNormalised } from '../tests/e2e/support/editor-session.js';
import { inspectorEnvironment } from '../tests/e2e/support/page-inspector.js';
import { until } from '../tests/e2e/support/poll.js';
import { hasEnded, pageProcessesOf } from '../tests/e2e/support/processes.js';

const rounds = Number(process.argv[2] ?? 5);
const EDITORS = 3;
const PAGE_READY_TIMEOUT_MS = 180000;
// Past the longest bound after which the plug-in takes a helper that reads nothing as hung.
const WATCH_AFTER_OPEN_MS = 35000;
const KILL_TIMEOUT_MS = 60000;
const ENDED_LOG = 'Levrin: the browser helper ended: ';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const seconds = (startNs) => Number(process.hrtime.bigint() - startNs) / 1e9;
const gainText = (index) => `+${index + 1}.0`;
const endedLines = (host) => host.log.split('\n').filter((line) => line.startsWith(ENDED_LOG));
const load = () => loadavg()[0].toFixed(1);

function helperOf(host) {
    return pageProcessesOf(host.pid).find(({ name }) => /^LevrinWebHelper/.test(name))?.pid;
}

/** A host with three instances whose editors are opened at once; resolves once every page is ready. */
async function openThreeEditors() {
    const address = await freeLocalAddress();
    const host = await EditorHost.start(process.env.LEVRIN_BUNDLE, inspectorEnvironment(address));
    const instances = [host.instance(0)];
    while (instances.length < EDITORS)
        instances.push(await host.loadInstance());
    for (const [index, instance] of instances.entries())
        await instance.setParameter('Gain Offset', toNormalised(gainOffsetRange, index + 1));

    const start = process.hrtime.bigint();
    for (const instance of instances)
        await instance.openEditor();
    const firstHelper = helperOf(host);

    const readyPages = new ReadyPages("document.getElementById('gain-value').textContent");
    const pages = [];
    for (const index of instances.keys())
        pages.push(await readyPages.connect([address], gainText(index), PAGE_READY_TIMEOUT_MS));
    return { host, pages, firstHelper, readySeconds: seconds(start), start };
}

const loops = Array.from({ length: 2 * availableParallelism() },
    () => spawn('sh', ['-c', 'while :; do :; done'], { stdio: 'ignore' }));

try {
    await pause(5000);
    console.log(`${loops.length} busy loops on ${availableParallelism()} cores, load ${load()}`);

    for (let round = 1; round <= rounds; ++round) {
        const { host, pages, firstHelper, readySeconds, start } = await openThreeEditors();
        try {
            const remainingMs = WATCH_AFTER_OPEN_MS - seconds(start) * 1000;
            if (remainingMs > 0)
                await pause(remainingMs);
            const ended = endedLines(host);
            const sameHelper = helperOf(host) === firstHelper;
            console.log(`round ${round}: ${EDITORS} pages ready ${readySeconds.toFixed(1)} s after the first open; `
                + `helper ends within ${WATCH_AFTER_OPEN_MS / 1000} s: ${ended.length} ${JSON.stringify(ended)}; `
                + `same helper: ${sameHelper}; load ${load()}`);
        } finally {
            pages.forEach((page) => page.close());
            await host.stop();
        }
    }

    const { host, pages } = await openThreeEditors();
    try {
        const stopped = helperOf(host);
        const linesBefore = endedLines(host).length;
        process.kill(stopped, 'SIGSTOP');
        const stoppedAt = process.hrtime.bigint();
        await until('the stopped helper to end', () => hasEnded(stopped), KILL_TIMEOUT_MS);
        const endedAfter = seconds(stoppedAt);
        await until('its line in the log', () => endedLines(host).length > linesBefore, KILL_TIMEOUT_MS);
        console.log(`SIGSTOP with ${EDITORS} editors open: helper ended ${endedAfter.toFixed(2)} s after the stop: `
            + `${JSON.stringify(endedLines(host).slice(linesBefore))}; load ${load()}`);
    } finally {
        pages.forEach((page) => page.close());
        await host.stop();
    }
} finally {
    loops.forEach((loop) => loop.kill('SIGKILL'));
}
