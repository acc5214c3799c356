// One run of a GUI check in Ardour 7's own window: Ardour started on the session, the dialogs before
// its main window answered, steps that each say what they showed and leave a screenshot, and at the
// end Ctrl+Q with exit code 0. After every step Ardour must still run and have collected every helper
// that ended. Environment: LEVRIN_SESSION_FILE (the session's .ardour file), LEVRIN_ARTIFACTS_DIR (the
// steps' screenshots and Ardour's output), LEVRIN_SCRATCH_DIR (screenshots taken while waiting).
import { statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { click, differingBytes, screenshot } from '../../e2e/support/screen.js';
import { until, within } from '../../e2e/support/poll.js';
import { ArdourApp } from './ardour-app.js';
import { pluginEntryCentres } from './plugin-entry.js';
import {
    closeButtonCentre, doubleClick, pressKeysIn, screenSize, untitledWindows, visibleWindows, waitForNoWindow, waitForWindow,
} from './x-windows.js';

const MAIN_WINDOW = '^\\*?levrin - Ardour$'; // a star while there are unsaved changes
const LOCATIONS_WINDOW = '^Locations$';
const ENGINE_SETUP_WINDOW = '^Audio/MIDI Setup$';
const ARDOUR_CLASS = 'Ardour';
const PLUGIN_WINDOW = '^Levrin Track: Levrin ';

// Generous bounds: a loaded machine only makes things slower, and a host that froze or
// crashed does not come back within any of them.
const START_TIMEOUT_MS = 120000;
export const WINDOW_TIMEOUT_MS = 20000;
const GUI_ANSWER_TIMEOUT_MS = 5000;
const QUIT_TIMEOUT_MS = 60000;
const ZOMBIE_TIMEOUT_MS = 5000;
const MIXER_ASK_INTERVAL_MS = 3000;

export const seconds = (ms) => `${(ms / 1000).toFixed(1)} s`;

export class ArdourGuiRun {
    constructor(environment) {
        this.sessionFile = process.env.LEVRIN_SESSION_FILE;
        this.shots = process.env.LEVRIN_ARTIFACTS_DIR;
        this.scratch = process.env.LEVRIN_SCRATCH_DIR;
        this.environment = environment;
        this.stepNumber = 0;
        this.cleanups = [];
        this.failures = [];
    }

    /** Runs the check `body(run)` on a started Ardour, reports its outcome and always ends Ardour. */
    async perform(body) {
        try {
            this.screen = await screenSize();
            this.ardour = new ArdourApp(this.sessionFile, this.environment);
            await body(this);
            if (this.failures.length > 0)
                throw new Error(`${this.failures.length} check(s) failed: ${this.failures.join('; ')}`);
            console.log('all checks passed');
        } catch (error) {
            console.log(`FAIL ${error.message}`);
            await screenshot(join(this.shots, 'failed.png')).catch(() => {});
            process.exitCode = 1;
        } finally {
            for (const cleanup of this.cleanups)
                await cleanup();
            await this.ardour?.kill();
            if (this.ardour)
                writeFileSync(join(this.shots, 'ardour.log'), this.ardour.log);
            console.log(`Ardour's output: ${join(this.shots, 'ardour.log')}`);
        }
    }

    /** Says that a check failed and goes on with the next steps, which do not depend on it. */
    failLater(message) {
        console.log(`FAIL ${message}`);
        this.failures.push(message);
    }

    /** Something to undo when the check ends, whether it passed or not. */
    onEnd(cleanup) {
        this.cleanups.push(cleanup);
    }

    shot(name) {
        return screenshot(join(this.shots, `${String(this.stepNumber).padStart(2, '0')}-${name}.png`));
    }

    /** A screenshot taken while waiting: of the whole screen, or of the rectangle of it. */
    scratchShot(name, rect) {
        return screenshot(join(this.scratch, `${name}.png`), rect);
    }

    /** Runs one step, named `shotName` in its screenshot; afterwards Ardour must run and have
        collected every helper that ended. */
    async step(shotName, name, action) {
        this.stepNumber += 1;
        const startedAt = Date.now();
        const failuresBefore = this.failures.length;
        const ardourEnded = this.ardour.exited.then((ended) => { throw new Error(`Ardour ended: ${JSON.stringify(ended)}`); });
        let note;
        try {
            note = await Promise.race([action(), ardourEnded]);
        } catch (error) {
            throw new Error(`${name}: ${error.message}`);
        }
        await until('no uncollected helper', () => this.ardour.helperZombies().length === 0, ZOMBIE_TIMEOUT_MS)
            .catch(() => { throw new Error(`${name}: uncollected helpers: ${JSON.stringify(this.ardour.helperZombies())}`); });
        const file = await this.shot(shotName);
        const outcome = this.failures.length > failuresBefore ? 'FAIL' : 'PASS';
        console.log(`${outcome} ${name} (${seconds(Date.now() - startedAt)})${note ? `: ${note}` : ''}\n     ${file}`);
    }

    /** Answers the dialogs that come before the main window, each once: the engine's device changed
        since the session was saved (a box without a title), and the Audio/MIDI Setup dialog, which
        the settings filled in with the dummy engine. Resolves with the main window's id. */
    async waitForMainWindow() {
        const answered = new Set();
        this.mainWindow = await until('the main window', async () => {
            const dialogs = [...await untitledWindows(ARDOUR_CLASS), ...await visibleWindows(ENGINE_SETUP_WINDOW)];
            for (const dialog of dialogs.filter((id) => !answered.has(id))) {
                answered.add(dialog);
                await pressKeysIn(dialog, 'Return');
            }
            return (await visibleWindows(MAIN_WINDOW))[0];
        }, START_TIMEOUT_MS);
        return this.mainWindow;
    }

    /** The mixer in the main window, with `count` plug-in entries on the screen; resolves with their
        centres, left to right. */
    async showMixer(count) {
        // A main window just shown may not take keys yet; showing the mixer again does no harm.
        let askedAt = -Infinity;
        return this.pluginEntries(count, async () => {
            if (Date.now() - askedAt < MIXER_ASK_INTERVAL_MS)
                return;
            askedAt = Date.now();
            await pressKeysIn(this.mainWindow, 'alt+m');
        });
    }

    /** The opening steps of a check on a session of one track: Ardour started, its mixer shown. */
    async startOnOneTrack() {
        await this.step('started', 'Ardour starts on the session', async () => {
            await this.waitForMainWindow();
            return `pid ${this.ardour.pid}`;
        });

        await this.step('mixer', 'the mixer shows Levrin in the track\'s strip', async () => {
            await this.showMixer(1);
        });
    }

    /** Opens the first track's plug-in window by a double-click on its entry; resolves with the
        window. */
    async openPluginWindow() {
        const [entry] = await this.pluginEntries(1);
        await doubleClick(entry.x, entry.y);
        return waitForWindow(PLUGIN_WINDOW, WINDOW_TIMEOUT_MS);
    }

    /** Closes the plug-in window with its title bar's close button and waits until it is gone. */
    async closePluginWindow(pluginWindow) {
        const closeButton = await closeButtonCentre(pluginWindow);
        await click(closeButton.x, closeButton.y);
        await waitForNoWindow(PLUGIN_WINDOW, WINDOW_TIMEOUT_MS);
    }

    pluginEntries(count, beforeEachLook = async () => {}) {
        return until(`${count} plug-in entries in the mixer strips`, async () => {
            await beforeEachLook();
            const entries = await this.visiblePluginEntries();
            return entries.length === count && entries;
        }, WINDOW_TIMEOUT_MS);
    }

    /** The centres of the plug-in entries on the screen now, left to right. */
    async visiblePluginEntries() {
        return pluginEntryCentres(await this.scratchShot('mixer'), this.screen);
    }

    /** Waits until the box of the screen changes, as a page view whose meters move does. */
    async waitForChange(what, box) {
        const first = await this.scratchShot('change-first');
        await until(what, async () => await differingBytes(first, await this.scratchShot('change-later'), box) > 0,
            WINDOW_TIMEOUT_MS);
    }

    /** Ardour's interface answers: the Locations window opens and closes on its key. */
    async guiAnswerMs() {
        const askedAt = Date.now();
        await pressKeysIn(this.mainWindow, 'alt+l');
        await waitForWindow(LOCATIONS_WINDOW, GUI_ANSWER_TIMEOUT_MS);
        await pressKeysIn(this.mainWindow, 'alt+l');
        await waitForNoWindow(LOCATIONS_WINDOW, GUI_ANSWER_TIMEOUT_MS);
        return Date.now() - askedAt;
    }

    /** Ctrl+S: the session file must be written. */
    async save() {
        const savedBefore = statSync(this.sessionFile).mtimeMs;
        await pressKeysIn(this.mainWindow, 'ctrl+s');
        await until('the session file to be written', () => statSync(this.sessionFile).mtimeMs > savedBefore,
            WINDOW_TIMEOUT_MS);
    }

    /** Ctrl+Q: Ardour must quit with exit code 0; resolves with how long that took. */
    async quit() {
        const quitAt = Date.now();
        await pressKeysIn(this.mainWindow, 'ctrl+q');
        const ended = await within('Ardour to quit', this.ardour.exited, QUIT_TIMEOUT_MS);
        if (ended.code !== 0)
            throw new Error(`Ardour quit with ${JSON.stringify(ended)}`);
        return Date.now() - quitAt;
    }
}
