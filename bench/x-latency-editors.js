// Benchmark: six editors open in the project's editor host while the host's X connection has
// latency (bench/x-latency-proxy.js in front of the X server; the helper keeps a direct
// connection). Over a window it prints the meter pushes each page draws a second and the time the
// host takes to answer a command (handled on its message thread, where the editors' timers and
// X events run too), beside the same figures without added latency. It asserts nothing.
//
//   LEVRIN_EDITOR_HOST=<LevrinEditorHost> LEVRIN_BUNDLE=<Levrin.vst3> \
//     scripts/run-under-xvfb.sh node --experimental-websocket bench/x-latency-editors.js [delay ms each way] [seconds]
import { EditorHost } from '../tests/e2e/support/editor-host.js';
import { ReadyPages, freeLocalAddress, gainOffsetRange, toNormalised } from '../tests/e2e/support/editor-session.js';
import { inspectorEnvironment } from '../tests/e2e/support/page-inspector.js';
import { XLatencyProxy } from './x-latency-proxy.js';

const delayMs = Number(process.argv[2] ?? 10);
const windowSeconds = Number(process.argv[3] ?? 10);
const EDITORS = 6;
const PAGE_READY_TIMEOUT_MS = 120000;
const SETTLE_MS = 2000;
const COMMAND_INTERVAL_MS = 20;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const gainText = (index) => `+${index + 1}.0`;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const COUNT_PUSHES = `(() => {
    if (window.benchPushes === undefined) {
        const draw = window.updateMeters;
        window.updateMeters = (record) => { window.benchPushes += 1; draw(record); };
    }
    window.benchPushes = 0;
    return true;
})()`;

/** The host's answer times to a command every COMMAND_INTERVAL_MS for the window, in ms. */
async function answerTimes(host, until) {
    const times = [];
    while (Date.now() < until) {
        const start = process.hrtime.bigint();
        await host.parameter('Gain Offset');
        times.push(Number(process.hrtime.bigint() - start) / 1e6);
        await pause(COMMAND_INTERVAL_MS);
    }
    return times;
}

async function measure(hostDisplay) {
    const address = await freeLocalAddress();
    const host = await EditorHost.start(process.env.LEVRIN_BUNDLE,
        { ...inspectorEnvironment(address), DISPLAY: hostDisplay });
    try {
        // The helper draws over a connection of its own, without the added latency.
        await host.setEnvironment('DISPLAY', process.env.DISPLAY);
        const instances = [host.instance(0)];
        while (instances.length < EDITORS)
            instances.push(await host.loadInstance());
        for (const [index, instance] of instances.entries())
            await instance.setParameter('Gain Offset', toNormalised(gainOffsetRange, index + 1));

        const readyPages = new ReadyPages("document.getElementById('gain-value').textContent");
        const pages = [];
        for (const [index, instance] of instances.entries()) {
            await instance.openEditor();
            pages.push(await readyPages.connect([address], gainText(index), PAGE_READY_TIMEOUT_MS));
        }

        await pause(SETTLE_MS);
        for (const page of pages)
            await page.evaluate(COUNT_PUSHES);
        const start = Date.now();
        const times = await answerTimes(host, start + windowSeconds * 1000);
        const pushes = [];
        for (const page of pages)
            pushes.push(await page.evaluate('window.benchPushes'));
        const elapsedSeconds = (Date.now() - start) / 1000;
        pages.forEach((page) => page.close());

        return { pushesPerSecond: pushes.map((count) => count / elapsedSeconds), times };
    } finally {
        await host.stop();
    }
}

async function report(label, hostDisplay) {
    const { pushesPerSecond, times } = await measure(hostDisplay);
    const mean = pushesPerSecond.reduce((sum, value) => sum + value, 0) / pushesPerSecond.length;
    console.log(`${label}: pushes drawn a second per page ${pushesPerSecond.map((value) => value.toFixed(1)).join(' ')}`
        + ` (mean ${mean.toFixed(1)}); host answers in ${median(times).toFixed(2)} ms (median of ${times.length},`
        + ` 90th percentile ${[...times].sort((a, b) => a - b)[Math.floor(times.length * 0.9)].toFixed(2)} ms)`);
}

console.log(`${EDITORS} editors, ${windowSeconds} s windows; load average ${(await import('node:os')).loadavg()[0].toFixed(1)}`);
await report('direct X connection', process.env.DISPLAY);
const proxy = await XLatencyProxy.start(process.env.DISPLAY, delayMs);
try {
    await report(`host's X connection ${delayMs} ms slower each way`, proxy.display);
} finally {
    await proxy.stop();
}
