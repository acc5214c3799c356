// Levrin on every track of a session in Ardour 7's own window, as a user meets it with the transport
// rolling: every editor opened from the mixer and closed with its title bar, so that Ardour keeps them
// hidden; the hidden editors must cost next to nothing. Two are shown again, an instance whose editor
// was opened is removed, and the two pages must still move and take a click that reaches their
// instance's parameter. Ardour must quit with exit code 0 and leave no page process behind.
// Each step says what it measured: open times, CPU and memory (PSS) of the page processes.
import { join } from 'node:path';

import { freeLocalAddress } from '../../e2e/support/editor-session.js';
import { inspectorEnvironment } from '../../e2e/support/page-inspector.js';
import { pageProcessesOnDisplay } from '../../e2e/support/processes.js';
import { pollUntil } from '../../e2e/support/poll.js';
import { ArdourGuiRun, seconds } from './ardour-gui-run.js';
import { LevrinEditors } from './levrin-editors.js';
import { PageProcessCost } from './page-process-cost.js';
import { savedParameterValue, trackNumbers } from './session-file.js';
import { pressKeysIn } from './x-windows.js';

// Hidden editors, with every process they keep and the X server, use at most this share of a core
// together, and all their page processes at most this memory.
const HIDDEN_CPU_BAR_PERCENT = 8;
const MEMORY_BAR_MEGABYTES = 400;
const COST_WINDOW_MS = 10000;
const PROCESS_END_TIMEOUT_MS = 10000;
// The instances shown again, the one removed, and the meter mode each shown one is clicked to.
const SHOWN = [{ number: 2, meterMode: 0 }, { number: 3, meterMode: 3 }];
const REMOVED = 1;
const BELOW_ENTRIES_Y = 245;

const inspectorAddress = await freeLocalAddress();
const run = new ArdourGuiRun(inspectorEnvironment(inspectorAddress));
const tracks = trackNumbers(run.sessionFile);

const describeOpenTimes = (times) => times.map(({ number, windowMs, pageMs }) =>
    `T${number} ${seconds(windowMs)} / ${seconds(pageMs)}`).join(', ');

/** Moves a shown editor below the mixer strips' plug-in entries, beside the other shown one. */
const placeShownEditor = (editors, number, index) =>
    editors.moveTo(number, run.screen.width * (0.2 + 0.35 * index), BELOW_ENTRIES_Y);

async function check() {
    const { ardour } = run;
    const cost = new PageProcessCost(ardour.pid);
    let editors;

    await run.step('started', 'Ardour starts on the session', async () => {
        await run.waitForMainWindow();
        return `pid ${ardour.pid}, tracks ${tracks.map((number) => `T${number}`).join(' ')}`;
    });

    await run.step('mixer', 'the mixer shows Levrin on every track; the transport rolls', async () => {
        editors = new LevrinEditors(run, inspectorAddress, await run.showMixer(tracks.length));
        await pressKeysIn(run.mainWindow, 'space');
        return `with no editor: ${PageProcessCost.describeCpu(await cost.cpuOver(COST_WINDOW_MS))}`;
    });

    const openTimes = [];
    await run.step('all-opened-closed', 'each editor opened by a double-click, its page drawn with its values, '
        + 'and closed with its title bar', async () => {
        for (const number of editors.trackNumbers) {
            openTimes.push({ number, ...await editors.open(number) });
            await editors.close(number);
        }
        return `from the double-click to the window / to the page with its values: ${describeOpenTimes(openTimes)}`;
    });

    await run.step('hidden-cost', `${tracks.length} hidden editors cost at most ${HIDDEN_CPU_BAR_PERCENT} % of a core `
        + `with the X server and ${MEMORY_BAR_MEGABYTES} MB PSS`, async () => {
        const cpu = await cost.cpuOver(COST_WINDOW_MS);
        const memory = cost.memory();
        const figures = `${PageProcessCost.describeCpu(cpu)}; ${PageProcessCost.describeMemory(memory)}`;
        // The steps that follow do not depend on the cost: they still run and say what they find.
        if (cpu.pages + cpu.xServer > HIDDEN_CPU_BAR_PERCENT || memory.megabytes > MEMORY_BAR_MEGABYTES)
            run.failLater(`the hidden editors cost over the bar: ${figures}`);
        return figures;
    });

    await run.step('two-shown', 'two editors shown again by a double-click', async () => {
        const shownMs = [];
        for (const [index, { number }] of SHOWN.entries()) {
            shownMs.push(`T${number} ${seconds(await editors.show(number))}`);
            await placeShownEditor(editors, number, index);
        }
        return `from the double-click to the page changing on the screen: ${shownMs.join(', ')}; `
            + `${PageProcessCost.describeCpu(await cost.cpuOver(COST_WINDOW_MS))}`;
    });

    await run.step('removed', `T${REMOVED}'s Levrin, whose editor was opened, removed with its entry and Delete`,
        () => editors.remove(REMOVED));

    await run.step('shown-pages-move', 'the shown pages still move on the screen and are clicked on a meter mode',
        async () => {
        // A page that stopped is said and the check goes on: the clicks, the save and the quit still tell.
        for (const { number, meterMode } of SHOWN) {
            await editors.waitForPageToMove(number).catch((error) => run.failLater(error.message));
            await editors.clickMeterMode(number, meterMode);
        }
        return `Ardour answered in ${await run.guiAnswerMs()} ms`;
    });

    await run.step('clicks-saved', 'Ctrl+S: the clicked meter modes reached the instances\' parameters', async () => {
        await run.save();
        const saved = SHOWN.map(({ number, meterMode }) => ({
            number, meterMode, saved: savedParameterValue(run.sessionFile, `T${number}`, 'meter_mode'),
        }));
        for (const { number, meterMode } of saved.filter((mode) => mode.saved !== mode.meterMode))
            run.failLater(`T${number} saved another meter mode than the clicked ${meterMode}`);
        return saved.map(({ number, saved: mode }) => `T${number} saved meter mode ${mode}`).join(', ');
    });

    const quitMs = await run.quit();
    await pollUntil(() => pageProcessesOnDisplay(process.env.DISPLAY), (left) => left.length === 0,
        PROCESS_END_TIMEOUT_MS, 'the page processes after Ardour quit');
    console.log(`PASS Ctrl+Q quits Ardour with exit code 0 (${seconds(quitMs)}) and leaves no page process`
        + `\n     ${join(run.shots, 'ardour.log')}`);
}

await run.perform(check);
