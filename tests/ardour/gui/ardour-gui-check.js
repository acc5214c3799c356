// Levrin's editor in Ardour 7's own window, driven as a user drives it: the mixer strip's entry
// double-clicked, LEARN clicked twice, the WebKit helper killed and later stopped, a click into
// the plug-in window, the window closed with its title bar and opened again, the session saved
// and Ardour quit with its keys. Each step leaves a screenshot (ardour-gui-run.js). The page is
// read through WebKit's remote inspector.
import { inspectorEnvironment } from '../../e2e/support/page-inspector.js';
import { freeLocalAddress } from '../../e2e/support/editor-session.js';
import { hasEnded } from '../../e2e/support/processes.js';
import { click } from '../../e2e/support/screen.js';
import { until } from '../../e2e/support/poll.js';
import { ArdourGuiRun, WINDOW_TIMEOUT_MS, seconds } from './ardour-gui-run.js';
import { LevrinPage } from './levrin-page.js';
import { waitForWindow, windowBox } from './x-windows.js';

const PAGE_VIEW_WINDOW = '^LevrinWebHelper$';
const HELPER_KILLED = 'Levrin: the browser helper ended: signal 9';

// Generous bounds: a loaded machine only makes things slower, and a host that froze or
// crashed does not come back within any of them.
const PAGE_BACK_TIMEOUT_MS = 30000;
const LEARN_RUN_SECONDS = 3;
const STOP_SECONDS = 10;
const METER_PUSHES = 10;

const inspectorAddress = await freeLocalAddress();
const run = new ArdourGuiRun(inspectorEnvironment(inspectorAddress));
let ardour;
let page;
let stoppedHelper;

/** The page's view on the screen: painted, and its meters move there. */
async function checkViewMoves() {
    const view = await windowBox(await waitForWindow(PAGE_VIEW_WINDOW, WINDOW_TIMEOUT_MS));
    await run.waitForChange('the page view to change on the screen', view);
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

async function check() {
    ({ ardour } = run);
    let pluginWindow;
    let view;

    await run.startOnOneTrack();

    await run.step('editor-open', 'a double-click on Levrin opens its editor, page and meters moving', async () => {
        pluginWindow = await run.openPluginWindow();
        view = await pageShown();
        return `view ${view.width} x ${view.height}, page ${await page.evaluate('`${innerWidth} x ${innerHeight}`')}, `
            + `gain offset ${await page.text('gain-value')} dB`;
    });

    await run.step('learn-done', 'LEARN clicked, then clicked again where it moved to', async () => {
        const start = await page.screenCentre('learn-btn', view);
        await click(start.x, start.y);
        await page.waitForText('learn-btn', (text) => text === 'LEARNING...');
        await page.waitForText('learn-elapsed', (text) => Number.parseFloat(text) > LEARN_RUN_SECONDS);
        await run.shot('learning');
        const stop = await page.screenCentre('learn-btn', view);
        await click(stop.x, stop.y);
        await page.waitForText('learn-btn', (text) => text === 'DONE');
        return `button moved from y ${Math.round(start.y)} to ${Math.round(stop.y)}, `
            + `gain offset now ${await page.text('gain-value')} dB`;
    });

    await run.step('killed-page-back', 'kill -9 of the helper: the page comes back by itself', async () => {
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

    await run.step('clicked', 'a click into the plug-in window', async () => {
        await clickIntoView(view, 0.5);
        return `Ardour answered in ${await run.guiAnswerMs()} ms`;
    });

    await run.step('reopened', 'the plug-in window closed with its title bar and opened again', async () => {
        await run.closePluginWindow(pluginWindow);
        const answerMs = await run.guiAnswerMs();
        await run.shot('closed');
        pluginWindow = await run.openPluginWindow();
        view = await pageShown();
        return `Ardour answered in ${answerMs} ms while it was closed; helper ${ardour.helperPid()} shows the page`;
    });

    const stopStep = `kill -STOP of the helper for ${STOP_SECONDS} s: Ardour answers, the helper is replaced`;
    await run.step('stopped-replaced', stopStep, async () => {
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
            slowestMs = Math.max(slowestMs, await run.guiAnswerMs());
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

    await run.step('saved', 'Ctrl+S saves the session', () => run.save());

    page.close();
    page = undefined;
    const quitMs = await run.quit();
    console.log(`PASS Ctrl+Q quits Ardour with exit code 0 (${seconds(quitMs)}); `
        + `helper ends logged: ${JSON.stringify(ardour.helperEndedLines())}`);
}

run.onEnd(() => {
    page?.close();
    if (stoppedHelper !== undefined && !hasEnded(stoppedHelper))
        process.kill(stoppedHelper, 'SIGCONT');
});
await run.perform(check);
