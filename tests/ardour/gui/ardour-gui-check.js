// Levrin's editor in Ardour 7's own window, driven as a user drives it: the mixer strip's entry
// double-clicked, LEARN clicked twice, the WebKit helper killed and later stopped, a click into
// the plug-in window, the window closed with its title bar and opened again, the session saved
// and Ardour quit with its keys. After every step Ardour must still run and have collected every
// helper that ended; each step leaves a screenshot. The page is read through WebKit's remote inspector.
// Environment: LEVRIN_SESSION_FILE (the session's .ardour file), LEVRIN_ARTIFACTS_DIR (the steps'
// screenshots and Ardour's output), LEVRIN_SCRATCH_DIR (screenshots taken while waiting).
import { statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { inspectorEnvironment } from '../../e2e/support/page-inspector.js';
import { freeLocalAddress } from '../../e2e/support/editor-session.js';
import { hasEnded } from '../../e2e/support/processes.js';
import { click, differingBytes, screenshot } from '../../e2e/support/screen.js';
import { until, within } from '../../e2e/support/poll.js';
import { ArdourApp } from './ardour-app.js';
import { LevrinPage } from './levrin-page.js';
import { pluginEntryCentre } from './plugin-entry.js';
import {
    closeButtonCentre, doubleClick, pressKeysIn, screenSize, untitledWindows, visibleWindows, waitForNoWindow,
    waitForWindow, windowBox,
} from './x-windows.js';

const sessionFile = process.env.LEVRIN_SESSION_FILE;
const shots = process.env.LEVRIN_ARTIFACTS_DIR;
const scratch = process.env.LEVRIN_SCRATCH_DIR;

const MAIN_WINDOW = '^\\*?levrin - Ardour$'; // a star while there are unsaved changes
const PLUGIN_WINDOW = '^Levrin Track: Levrin ';
const PAGE_VIEW_WINDOW = '^LevrinWebHelper$';
const LOCATIONS_WINDOW = '^Locations$';
const ENGINE_SETUP_WINDOW = '^Audio/MIDI Setup$';
const ARDOUR_CLASS = 'Ardour';
const HELPER_KILLED = 'Levrin: the browser helper ended: signal 9';

// Generous bounds: a loaded machine only makes things slower, and a host that froze or
// crashed does not come back within any of them.
const START_TIMEOUT_MS = 120000;
const WINDOW_TIMEOUT_MS = 20000;
const PAGE_BACK_TIMEOUT_MS = 30000;
const GUI_ANSWER_TIMEOUT_MS = 5000;
const QUIT_TIMEOUT_MS = 60000;
const ZOMBIE_TIMEOUT_MS = 5000;
const LEARN_RUN_SECONDS = 3;
const STOP_SECONDS = 10;
const METER_PUSHES = 10;

const seconds = (ms) => `${(ms / 1000).toFixed(1)} s`;

let ardour;
let inspectorAddress;
let page;
let screen;
let stepNumber = 0;
let stoppedHelper;

async function shot(name) {
    return screenshot(join(shots, `${String(stepNumber).padStart(2, '0')}-${name}.png`));
}

const scratchShot = (name) => screenshot(join(scratch, `${name}.png`));

/** Runs one step, named `shotName` in its screenshot; afterwards Ardour must run and have
    collected every helper that ended. */
async function step(shotName, name, action) {
    stepNumber += 1;
    const startedAt = Date.now();
    const ardourEnded = ardour.exited.then((ended) => { throw new Error(`Ardour ended: ${JSON.stringify(ended)}`); });
    let note;
    try {
        note = await Promise.race([action(), ardourEnded]);
    } catch (error) {
        throw new Error(`${name}: ${error.message}`);
    }
    await until('no uncollected helper', () => ardour.helperZombies().length === 0, ZOMBIE_TIMEOUT_MS)
        .catch(() => { throw new Error(`${name}: uncollected helpers: ${JSON.stringify(ardour.helperZombies())}`); });
    const file = await shot(shotName);
    console.log(`PASS ${name} (${seconds(Date.now() - startedAt)})${note ? `: ${note}` : ''}\n     ${file}`);
}

/** Answers the dialogs that come before the main window, each once: the engine's device changed
    since the session was saved (a box without a title), and the Audio/MIDI Setup dialog, which
    the settings filled in with the dummy engine. */
async function waitForMainWindow() {
    const answered = new Set();
    return until('the main window', async () => {
        const dialogs = [...await untitledWindows(ARDOUR_CLASS), ...await visibleWindows(ENGINE_SETUP_WINDOW)];
        for (const dialog of dialogs.filter((id) => !answered.has(id))) {
            answered.add(dialog);
            await pressKeysIn(dialog, 'Return');
        }
        return (await visibleWindows(MAIN_WINDOW))[0];
    }, START_TIMEOUT_MS);
}

/** Ardour's interface answers: the Locations window opens and closes on its key. */
async function guiAnswerMs(mainWindow) {
    const askedAt = Date.now();
    await pressKeysIn(mainWindow, 'alt+l');
    await waitForWindow(LOCATIONS_WINDOW, GUI_ANSWER_TIMEOUT_MS);
    await pressKeysIn(mainWindow, 'alt+l');
    await waitForNoWindow(LOCATIONS_WINDOW, GUI_ANSWER_TIMEOUT_MS);
    return Date.now() - askedAt;
}

/** The page's view on the screen: painted, and its meters move there. */
async function checkViewMoves() {
    const view = await windowBox(await waitForWindow(PAGE_VIEW_WINDOW, WINDOW_TIMEOUT_MS));
    const first = await scratchShot('view-first');
    await until('the page view to change on the screen', async () => {
        const later = await scratchShot('view-later');
        return await differingBytes(first, later, view) > 0;
    }, WINDOW_TIMEOUT_MS);
    return view;
}

/** Connects to the current helper's page and checks its meters move; resolves with the view's box. */
async function pageShown() {
    page?.close();
    page = await LevrinPage.connect(inspectorAddress);
    await page.waitForMeterPushes(METER_PUSHES, WINDOW_TIMEOUT_MS);
    return checkViewMoves();
}

/** A click on the page's title bar, where it changes nothing, at a fraction of its width (xdotool
    waits for the pointer to move, so two clicks in a row go to different places). */
function clickIntoView(view, widthFraction) {
    return click(view.x + view.width * widthFraction, view.y + 20);
}

function pluginEntryOnScreen() {
    return until('Levrin in the mixer strip', async () => pluginEntryCentre(await scratchShot('mixer'), screen),
        WINDOW_TIMEOUT_MS);
}

async function openPluginWindow() {
    const entry = await pluginEntryOnScreen();
    await doubleClick(entry.x, entry.y);
    return waitForWindow(PLUGIN_WINDOW, WINDOW_TIMEOUT_MS);
}

/** Waits for a helper other than `oldPid`, its page showing `gainShown` and moving meters. */
async function pageBackAfter(oldPid, gainShown, startedAt) {
    const newPid = await until('a new helper', () => ardour.helperPid(oldPid), PAGE_BACK_TIMEOUT_MS);
    const view = await pageShown();
    await page.waitForText('gain-value', (text) => text === gainShown);
    return { newPid, elapsedMs: Date.now() - startedAt, view };
}

/** Waits until Levrin has logged one more helper end than `before`; resolves with that line. */
async function nextHelperEndLine(before) {
    await until('the log line of the helper\'s end', () => ardour.helperEndedLines().length > before,
        PAGE_BACK_TIMEOUT_MS);
    const lines = ardour.helperEndedLines();
    if (lines.length !== before + 1)
        throw new Error(`more than one line for one end of the helper: ${JSON.stringify(lines)}`);
    return lines.at(-1);
}

async function run() {
    screen = await screenSize();
    inspectorAddress = await freeLocalAddress();
    ardour = new ArdourApp(sessionFile, inspectorEnvironment(inspectorAddress));
    let mainWindow;
    let pluginWindow;
    let view;

    await step('started', 'Ardour starts on the session', async () => {
        mainWindow = await waitForMainWindow();
        return `pid ${ardour.pid}`;
    });

    await step('mixer', 'the mixer shows Levrin in the track\'s strip', async () => {
        await pressKeysIn(mainWindow, 'alt+m');
        await pluginEntryOnScreen();
    });

    await step('editor-open', 'a double-click on Levrin opens its editor, page and meters moving', async () => {
        pluginWindow = await openPluginWindow();
        view = await pageShown();
        return `view ${view.width} x ${view.height}, page ${await page.evaluate('`${innerWidth} x ${innerHeight}`')}, `
            + `gain offset ${await page.text('gain-value')} dB`;
    });

    await step('learn-done', 'LEARN clicked, then clicked again where it moved to', async () => {
        const start = await page.screenCentre('learn-btn', view);
        await click(start.x, start.y);
        await page.waitForText('learn-btn', (text) => text === 'LEARNING...');
        await page.waitForText('learn-elapsed', (text) => Number.parseFloat(text) > LEARN_RUN_SECONDS);
        await shot('learning');
        const stop = await page.screenCentre('learn-btn', view);
        await click(stop.x, stop.y);
        await page.waitForText('learn-btn', (text) => text === 'DONE');
        return `button moved from y ${Math.round(start.y)} to ${Math.round(stop.y)}, `
            + `gain offset now ${await page.text('gain-value')} dB`;
    });

    await step('killed-page-back', 'kill -9 of the helper: the page comes back by itself', async () => {
        const gainShown = await page.text('gain-value');
        const killed = ardour.helperPid();
        const linesBefore = ardour.helperEndedLines().length;
        const killedAt = Date.now();
        process.kill(killed, 'SIGKILL');
        await clickIntoView(view, 0.25); // while the view may still hold the dead helper's window
        const back = await pageBackAfter(killed, gainShown, killedAt);
        view = back.view;
        const line = await nextHelperEndLine(linesBefore);
        if (line !== HELPER_KILLED)
            throw new Error(`logged "${line}", not "${HELPER_KILLED}"`);
        if (!hasEnded(killed))
            throw new Error(`the killed helper ${killed} is still there`);
        return `helper ${killed} killed and clicked into, helper ${back.newPid} showed the page with gain offset ${gainShown} dB `
            + `${seconds(back.elapsedMs)} later; logged "${line}"`;
    });

    await step('clicked', 'a click into the plug-in window', async () => {
        await clickIntoView(view, 0.5);
        return `Ardour answered in ${await guiAnswerMs(mainWindow)} ms`;
    });

    await step('reopened', 'the plug-in window closed with its title bar and opened again', async () => {
        const closeButton = await closeButtonCentre(pluginWindow);
        await click(closeButton.x, closeButton.y);
        await waitForNoWindow(PLUGIN_WINDOW, WINDOW_TIMEOUT_MS);
        const answerMs = await guiAnswerMs(mainWindow);
        await shot('closed');
        pluginWindow = await openPluginWindow();
        view = await pageShown();
        return `Ardour answered in ${answerMs} ms while it was closed; helper ${ardour.helperPid()} shows the page`;
    });

    const stopStep = `kill -STOP of the helper for ${STOP_SECONDS} s: Ardour answers, the helper is replaced`;
    await step('stopped-replaced', stopStep, async () => {
        const gainShown = await page.text('gain-value');
        const stopped = ardour.helperPid();
        const linesBefore = ardour.helperEndedLines().length;
        const stoppedAt = Date.now();
        process.kill(stopped, 'SIGSTOP');
        stoppedHelper = stopped;
        const helperEnded = until('the stopped helper to be ended', () => hasEnded(stopped) && Date.now(),
            STOP_SECONDS * 1000 + PAGE_BACK_TIMEOUT_MS);
        helperEnded.catch(() => {}); // awaited below, after the probes
        let slowestMs = 0;
        let answers = 0;
        let replacedAt;
        while (Date.now() - stoppedAt < STOP_SECONDS * 1000) {
            slowestMs = Math.max(slowestMs, await guiAnswerMs(mainWindow));
            answers += 1;
            if (replacedAt === undefined && ardour.helperPid(stopped) !== undefined)
                replacedAt = Date.now();
        }
        const endedAt = await helperEnded;
        stoppedHelper = undefined;
        const line = await nextHelperEndLine(linesBefore);
        const back = await pageBackAfter(stopped, gainShown, stoppedAt);
        replacedAt ??= Date.now();
        view = back.view;
        return `Ardour answered ${answers} times, the slowest in ${slowestMs} ms; the helper ended `
            + `${seconds(endedAt - stoppedAt)} after the stop, logged "${line}"; helper ${back.newPid} ran `
            + `by ${seconds(replacedAt - stoppedAt)} after the stop and showed the page with gain offset ${gainShown} dB`;
    });

    await step('saved', 'Ctrl+S saves the session', async () => {
        const savedBefore = statSync(sessionFile).mtimeMs;
        await pressKeysIn(mainWindow, 'ctrl+s');
        await until('the session file to be written', () => statSync(sessionFile).mtimeMs > savedBefore,
            WINDOW_TIMEOUT_MS);
    });

    page.close();
    page = undefined;
    const quitAt = Date.now();
    await pressKeysIn(mainWindow, 'ctrl+q');
    const ended = await within('Ardour to quit', ardour.exited, QUIT_TIMEOUT_MS);
    if (ended.code !== 0)
        throw new Error(`Ardour quit with ${JSON.stringify(ended)}`);
    console.log(`PASS Ctrl+Q quits Ardour with exit code 0 (${seconds(Date.now() - quitAt)}); `
        + `helper ends logged: ${JSON.stringify(ardour.helperEndedLines())}`);
}

try {
    await run();
    console.log('all checks passed');
} catch (error) {
    console.log(`FAIL ${error.message}`);
    await screenshot(join(shots, 'failed.png')).catch(() => {});
    process.exitCode = 1;
} finally {
    page?.close();
    if (stoppedHelper !== undefined && !hasEnded(stoppedHelper))
        process.kill(stoppedHelper, 'SIGCONT');
    await ardour?.kill();
    if (ardour)
        writeFileSync(join(shots, 'ardour.log'), ardour.log);
    console.log(`Ardour's output: ${join(shots, 'ardour.log')}`);
}
