// Benchmark: what Levrin's editors cost in Ardour 7's own window with one and with eight of them, as a
// user meets them on a session of eight tracks with Levrin on each, the transport rolling: from the
// double-click in the mixer to the plug-in window and to the page drawn with its values; the CPU of
// the page processes, of the X server and of Ardour over windows of equal length with one editor shown,
// one hidden (closed with its title bar: Ardour keeps it), eight shown and eight hidden; the page
// processes' memory (PSS) with one and eight editors; how long a hidden editor takes to move again
// once shown. It prints the figures for docs/performance.md and asserts nothing.
//
//   cmake --build build --target LevrinArdourEditorsBench
// (runs tests/ardour/gui/ardour-gui-check.sh <Levrin.vst3> <folder> tests/ardour/levrin-tracks-session.lua
//  bench/ardour-editors.js; the folder keeps a screenshot of each stage)
import { loadavg } from 'node:os';

import { freeLocalAddress } from '../tests/e2e/support/editor-session.js';
import { inspectorEnvironment } from '../tests/e2e/support/page-inspector.js';
import { pageProcessesOnDisplay } from '../tests/e2e/support/processes.js';
import { pollUntil } from '../tests/e2e/support/poll.js';
import { ArdourGuiRun, seconds } from '../tests/ardour/gui/ardour-gui-run.js';
import { LevrinEditors } from '../tests/ardour/gui/levrin-editors.js';
import { PageProcessCost } from '../tests/ardour/gui/page-process-cost.js';
import { trackNumbers } from '../tests/ardour/gui/session-file.js';
import { pressKeysIn } from '../tests/ardour/gui/x-windows.js';

const COST_WINDOW_MS = 20000;
const PROCESS_END_TIMEOUT_MS = 10000;
// Shown editors are stacked below the mixer strips' plug-in entries, which are double-clicked later.
const BELOW_ENTRIES_Y = 245;
const STACK_STEP_X = 110;

const inspectorAddress = await freeLocalAddress();
const run = new ArdourGuiRun(inspectorEnvironment(inspectorAddress));
const tracks = trackNumbers(run.sessionFile);
const figures = [];

/** Keeps a figure for the summary at the end and says it at once, should a later stage fail. */
function report(name, value) {
    figures.push([name, value]);
    console.log(`     ${name}: ${value}`);
    return value;
}

const describeOpen = ({ windowMs, pageMs }) => `window ${seconds(windowMs)}, page with its values ${seconds(pageMs)}`;

async function openStacked(editors, number) {
    const times = await editors.open(number);
    await editors.moveTo(number, STACK_STEP_X * (number - 1), BELOW_ENTRIES_Y);
    return describeOpen(times);
}

const costs = async (cost, what) => report(`CPU, ${what}`, PageProcessCost.describeCpu(await cost.cpuOver(COST_WINDOW_MS)));

async function benchmark() {
    const { ardour } = run;
    const cost = new PageProcessCost(ardour.pid);
    let editors;
    const [first, ...others] = tracks;

    await run.step('started', 'Ardour starts on the session', async () => {
        await run.waitForMainWindow();
    });
    await run.step('mixer', 'the mixer, the transport rolling, no editor', async () => {
        editors = new LevrinEditors(run, inspectorAddress, await run.showMixer(tracks.length));
        await pressKeysIn(run.mainWindow, 'space');
        return costs(cost, 'no editor');
    });
    await run.step('one-shown', 'one editor opened', async () => {
        report(`open, first editor (T${first})`, await openStacked(editors, first));
        report('memory, 1 editor', PageProcessCost.describeMemory(cost.memory()));
        return costs(cost, '1 editor shown');
    });
    await run.step('one-hidden', 'the editor closed', async () => {
        await editors.close(first);
        return costs(cost, '1 editor hidden');
    });
    await run.step('eight-shown', 'the editor shown again, the others opened', async () => {
        report('shown again until its page moves', seconds(await editors.show(first)));
        for (const number of others)
            report(`open, editor ${number} (T${number})`, await openStacked(editors, number));
        report(`memory, ${tracks.length} editors`, PageProcessCost.describeMemory(cost.memory()));
        return costs(cost, `${tracks.length} editors shown`);
    });
    await run.step('eight-hidden', 'every editor closed', async () => {
        for (const number of tracks)
            await editors.close(number);
        return costs(cost, `${tracks.length} editors hidden`);
    });

    await run.quit();
    await pollUntil(() => pageProcessesOnDisplay(process.env.DISPLAY), (left) => left.length === 0,
        PROCESS_END_TIMEOUT_MS, 'the page processes after Ardour quit');
    console.log(`\nLevrin's editors in Ardour, ${tracks.length} tracks; CPU in % of one core over ${seconds(COST_WINDOW_MS)}; `
        + `load average ${loadavg()[0].toFixed(1)}`);
    for (const [name, value] of figures)
        console.log(`  ${name.padEnd(34)} ${value}`);
}

await run.perform(benchmark);
