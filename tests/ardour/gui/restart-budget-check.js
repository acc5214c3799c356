// Levrin's editor in Ardour 7's own window after its WebKit helper kept dying: killed four times
// within a minute, which spends the restart budget and leaves the editor black. Ardour hides a
// plug-in window closed with its title bar instead of destroying the editor, so the editor never
// hears of the close; opening the window again must still bring the page back.
import { inspectorEnvironment } from '../../e2e/support/page-inspector.js';
import { freeLocalAddress } from '../../e2e/support/editor-session.js';
import { until } from '../../e2e/support/poll.js';
import { ArdourGuiRun, WINDOW_TIMEOUT_MS, seconds } from './ardour-gui-run.js';
import { LevrinPage } from './levrin-page.js';

const RESTARTS_PER_MINUTE = 3;
const PAGE_BACK_TIMEOUT_MS = 30000;
const METER_PUSHES = 5;

const inspectorAddress = await freeLocalAddress();
const run = new ArdourGuiRun(inspectorEnvironment(inspectorAddress));
let ardour;
let page;

/** Connects to the current helper's page once its meters move. */
async function pageShown() {
    page?.close();
    page = await LevrinPage.connect(inspectorAddress);
    await page.waitForMeterPushes(METER_PUSHES, WINDOW_TIMEOUT_MS);
}

async function check() {
    ({ ardour } = run);
    let pluginWindow;

    await run.startOnOneTrack();

    await run.step('editor-open', 'a double-click on Levrin opens its editor, meters moving', async () => {
        pluginWindow = await run.openPluginWindow();
        await pageShown();
    });

    await run.step('budget-spent', 'the helper killed four times within a minute: no helper after the fourth', async () => {
        const startedAt = Date.now();
        let killed = ardour.helperPid();
        for (let restart = 1; restart <= RESTARTS_PER_MINUTE; ++restart) {
            process.kill(killed, 'SIGKILL');
            const previous = killed;
            killed = await until('a new helper', () => ardour.helperPid(previous), PAGE_BACK_TIMEOUT_MS);
            await pageShown();
        }
        process.kill(killed, 'SIGKILL');
        await until('the fourth end logged', () => ardour.helperEndedLines().length === RESTARTS_PER_MINUTE + 1,
            PAGE_BACK_TIMEOUT_MS);
        // A restart would have started with the end's handling, before its line reached us.
        if (ardour.helperPid(killed) !== undefined)
            throw new Error('a helper started after the fourth end: the restart budget was not spent');
        await run.shot('budget-spent');
        return `four ends in ${seconds(Date.now() - startedAt)}`;
    });

    await run.step('reopened', 'the plug-in window closed with its title bar and opened again: the page is back', async () => {
        await run.closePluginWindow(pluginWindow);
        const reopenedAt = Date.now();
        pluginWindow = await run.openPluginWindow();
        const helper = await until('a new helper', () => ardour.helperPid(), PAGE_BACK_TIMEOUT_MS);
        await pageShown();
        return `helper ${helper} shows the page ${seconds(Date.now() - reopenedAt)} after the double-click`;
    });

    page.close();
    page = undefined;
    const quitMs = await run.quit();
    console.log(`PASS Ctrl+Q quits Ardour with exit code 0 (${seconds(quitMs)})`);
}

run.onEnd(() => page?.close());
await run.perform(check);
