// The editors of the Levrin instances on a session's tracks T1, T2, ..., as a user handles them in
// Ardour's mixer: opened and shown again by a double-click on the track's plug-in entry, closed with
// the plug-in window's title bar (Ardour then hides the window and keeps the editor), an instance
// removed by clicking its entry and pressing Delete. Pages are watched on the screen, where the page
// layout, read once through the inspector, tells where to look.
import { PageInspector } from '../../e2e/support/page-inspector.js';
import { click } from '../../e2e/support/screen.js';
import { until } from '../../e2e/support/poll.js';
import { WINDOW_TIMEOUT_MS } from './ardour-gui-run.js';
import { PageLayout } from './page-layout.js';
import {
    activateWindow, closeButtonCentre, doubleClick, moveWindow, pressKeysIn, visibleWindows, waitForNoWindow,
    waitForWindow, windowBox,
} from './x-windows.js';

const PAGE_VIEW_WINDOW = '^LevrinWebHelper$';
// Generous: on a loaded machine, eight editors' pages took up to 21 s to draw their values, and with
// two checks at once the seventh page's view was not there after 20 s.
const PAGE_TIMEOUT_MS = 60000;
const ENTRY_TOLERANCE_PIXELS = 4;

const pluginWindowTitle = (number) => `^T${number}: Levrin `;

export class LevrinEditors {
    /** `entries`: the centres of the tracks' plug-in entries in the mixer, T1 first; `inspectorAddress`:
        where the first helper serves its pages' inspector. */
    constructor(run, inspectorAddress, entries) {
        this.run = run;
        this.inspectorAddress = inspectorAddress;
        this.entries = entries;
        this.windows = new Map(); // the plug-in windows by track number
    }

    get trackNumbers() {
        return this.entries.map((_, index) => index + 1);
    }

    /** Opens the track's editor for the first time; resolves with the milliseconds from the double-click
        to the plug-in window (`windowMs`) and to the page drawn with its values (`pageMs`). */
    async open(number) {
        const clickedAt = await this.doubleClickEntryUntilShown(number);
        const windowMs = Date.now() - clickedAt;
        const view = await until(`T${number}'s page view`, () => this.viewBox(number).catch(() => null), PAGE_TIMEOUT_MS);
        this.layout ??= await this.readLayout();
        const knob = this.layout.gainKnobBox(view);
        await until(`T${number}'s page drawn with its values`,
            async () => this.layout.showsValues(await this.run.scratchShot('gain-knob', knob)), PAGE_TIMEOUT_MS);
        return { windowMs, pageMs: Date.now() - clickedAt };
    }

    /** Shows a hidden editor again; resolves with the milliseconds from the double-click to its window
        and a change of its page on the screen after that. */
    async show(number) {
        const clickedAt = await this.doubleClickEntryUntilShown(number);
        await this.waitForPageToMove(number);
        return Date.now() - clickedAt;
    }

    /** Waits until the editor's page changes on the screen, as it does while its meters move. */
    async waitForPageToMove(number) {
        await this.run.waitForChange(`T${number}'s page view to change on the screen`, await this.viewBox(number));
    }

    /** Clicks the meter mode button with the index in the editor's page. */
    async clickMeterMode(number, index) {
        const centre = this.layout.meterModeCentre(index, await this.viewBox(number));
        await click(centre.x, centre.y);
    }

    /** Closes the editor's window with its title bar, raised first, as other windows may cover it;
        Ardour hides it. */
    async close(number) {
        await activateWindow(this.windows.get(number));
        const closeButton = await closeButtonCentre(this.windows.get(number));
        await click(closeButton.x, closeButton.y);
        await waitForNoWindow(pluginWindowTitle(number), WINDOW_TIMEOUT_MS);
    }

    /** Moves the editor's window, by its top left corner, so that it covers neither the other editors
        nor the entries the check still clicks. */
    moveTo(number, x, y) {
        return moveWindow(this.windows.get(number), x, y);
    }

    /** The box of the editor's page view on the screen: the page's window inside the plug-in window. */
    async viewBox(number) {
        const pluginBox = await windowBox(this.windows.get(number));
        const views = await Promise.all((await visibleWindows(PAGE_VIEW_WINDOW)).map(windowBox));
        const view = views.find((box) => box.x >= pluginBox.x && box.y >= pluginBox.y
            && box.x + box.width <= pluginBox.x + pluginBox.width && box.y + box.height <= pluginBox.y + pluginBox.height);
        if (view === undefined)
            throw new Error(`no page view inside T${number}'s plug-in window`);
        return view;
    }

    /** Removes the track's Levrin: its entry clicked, then Delete; waits until the entry is gone. */
    async remove(number) {
        const entry = this.entries[number - 1];
        await click(entry.x, entry.y);
        await pressKeysIn(this.run.mainWindow, 'Delete');
        await until(`T${number}'s plug-in entry to go`, async () => {
            const entries = await this.run.visiblePluginEntries();
            return !entries.some((other) => Math.abs(other.x - entry.x) <= ENTRY_TOLERANCE_PIXELS
                && Math.abs(other.y - entry.y) <= ENTRY_TOLERANCE_PIXELS);
        }, WINDOW_TIMEOUT_MS);
        this.windows.delete(number);
    }

    /** Reads the page layout from the first page the inspector lists that has loaded; a helper that
        ends meanwhile (one started on the first open may be replaced at once) is waited out. */
    readLayout() {
        return until('the page layout', async () => {
            const page = await PageInspector.connect(this.inspectorAddress);
            try {
                await page.waitFor(`document.readyState === 'complete' && document.getElementById('gain-knob') !== null`,
                    (loaded) => loaded === true, PAGE_TIMEOUT_MS);
                return await PageLayout.read(page);
            } finally {
                page.close();
            }
        }, PAGE_TIMEOUT_MS);
    }

    /** Double-clicks the track's entry until its plug-in window is mapped; resolves with when the
        double-click that showed it ended. In some runs a double-click on the entry of an editor that
        had been moved and closed only selected the entry, and a second one showed the window: that
        is said in the output, and done once more. */
    async doubleClickEntryUntilShown(number) {
        const entry = this.entries[number - 1];
        for (let attempt = 1; ; ++attempt) {
            await doubleClick(entry.x, entry.y);
            const clickedAt = Date.now();
            try {
                this.windows.set(number, await waitForWindow(pluginWindowTitle(number), WINDOW_TIMEOUT_MS));
                return clickedAt;
            } catch (error) {
                if (attempt === 2)
                    throw error;
                console.log(`     a double-click on T${number}'s entry showed no window: double-clicked again`);
            }
        }
    }
}
