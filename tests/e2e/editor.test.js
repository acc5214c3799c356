// The built bundle in the project's host with its editor and page in a real window, driven as a
// user drives it: a real pointer and keyboard on the X screen, screenshots of the screen, and the
// host's own view of the parameters, gestures and saved state. The page's texts are read through
// WebKit's remote inspector. Audio plays in real time throughout. Every step waits on what it
// needs (a value, a window, a picture that changed), so a loaded machine only makes it slower.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { artifactsDir } from '../page/support/artifacts.js';
import { lookDifferences, measureLookExpression } from '../page/support/shared-look.js';
import {
    EditorSession, RESOURCE_MISS, gainOffsetRange, toDecibels, toNormalised, trimRange, waitForMeterPushes,
} from './support/editor-session.js';
import { pollUntil } from './support/poll.js';
import {
    click, differingBytes, dragUp, moveTo, pressKeys, screenshot, waitForTopLevelWindow,
} from './support/screen.js';

const PAGE_WIDTH = 380;
const PAGE_HEIGHT = 500;
const PROGRAMME_LUFS = -30;             // the host's pink noise, by libebur128
const PROGRAMME_TOLERANCE_LU = 0.5;     // a Learn run measures seconds of the looped programme
const DEFAULT_TARGET_LUFS = -18;
const LEARN_PEAK_CEILING_DBFS = -4;
const LEARN_OFFSET_TOLERANCE_DB = 0.1;  // page readouts round to 0.1, the offset lands on a 0.1 grid
const LEARN_RUN_SECONDS = 5.5;
const PUSH_COUNT_SECONDS = 3;
const CHANGE_TIMEOUT_MS = 5000;         // a loaded machine is slower, never this slow
// A 33 ms timer gives 30.3; a loaded machine only delays ticks, so the floor is loose and
// the ceiling tight: it catches a missing push or a timer at the wrong interval.
const PUSHES_PER_SECOND = { min: 10, max: 32 };
const KNOB_DRAG_PIXELS = 40;            // a full sweep is 200 px
const REOPEN_CYCLES = 10;
// How long the window manager stays stopped after the page has loaded, as on a loaded machine.
const WINDOW_MANAGER_STALL_MS = 5000;
// Pushes drawn after the first before the late window manager's work counts as done: the helper
// resizes its window when the window manager maps the editor, just before the first push.
const PUSHES_AFTER_MAPPING = 10;
const RSS_GROWTH_BOUND_KB = 4 * 1024;   // measured: tens of kB over nine cycles

const METER_BARS = ['input-meter-l-container', 'input-meter-r-container',
    'output-meter-l-container', 'output-meter-r-container'];

const shots = artifactsDir();
const shotPath = (name) => join(shots, name);
const numberIn = (text) => Number.parseFloat(text.replace(/[^0-9.+-]/g, ''));

/** Clicks the gear and waits until the settings popover is shown (or hidden). */
async function clickGear(session, { shown }) {
    const gear = await session.screenCentre('gear-btn');
    await click(gear.x, gear.y);
    await session.page.waitFor("document.getElementById('settings-popover').hidden",
        (hidden) => hidden === !shown, CHANGE_TIMEOUT_MS);
}

/** A host per group of tests; it must end cleanly, with no page file missing from its log. */
function hostedEditor() {
    const context = {};
    before(async () => { context.session = await EditorSession.start(); });
    after(async () => {
        const ended = await context.session.stop();
        assert.deepEqual(ended, { code: 0, signal: null }, context.session.host.log);
        assert.ok(!context.session.host.log.includes(RESOURCE_MISS), context.session.host.log);
    });
    return context;
}

describe('the editor opened in the host while audio plays', () => {
    const context = hostedEditor();

    test('shows the processor values at 380 x 500 and its meters move', async () => {
        const { session } = context;
        const { host } = session;
        await host.setParameter('Gain Offset', toNormalised(gainOffsetRange, 7.5));
        await host.setParameter('Trim', toNormalised(trimRange, -2));
        await host.setParameter('Meter Mode', 1); // LUFS

        const bounds = await session.openEditor();
        assert.deepEqual([bounds.width, bounds.height], [PAGE_WIDTH, PAGE_HEIGHT]);
        assert.deepEqual(await session.page.evaluate('[innerWidth, innerHeight]'), [PAGE_WIDTH, PAGE_HEIGHT]);

        // The relays' first updates: every control shows the value the processor had before opening.
        await session.waitForText('gain-value', '+7.5');
        await session.waitForText('trim-value', '-2.0 dB');
        assert.equal(await session.page.evaluate(
            "document.querySelector('.meter-section').classList.contains('mode-lufs')"), true);

        const first = await screenshot(shotPath('01-editor-open-a.png'));
        const bars = await Promise.all(METER_BARS.map((bar) => session.screenRect(bar)));
        await pollUntil(async () => {
            const second = await screenshot(shotPath('01-editor-open-b.png'));
            let changed = 0;
            for (const rect of bars)
                changed += await differingBytes(first, second, rect);
            return changed;
        }, (changed) => changed > 0, CHANGE_TIMEOUT_MS, 'the number of bytes that differ in the meter bars on screen');

        // Host automation reaches the open page the same way.
        await host.setParameter('Gain Offset', toNormalised(gainOffsetRange, 0));
        await host.setParameter('Trim', toNormalised(trimRange, 0));
        await host.setParameter('Meter Mode', 2 / 3); // VU
        await session.waitForText('gain-value', '+0.0');
        await session.waitForText('trim-value', '+0.0 dB');
    });

    test('computes the look the Chromium page tests hold, the language select included', async () => {
        const { session } = context;
        await clickGear(session, { shown: true });
        // The pointer leaves the gear, whose tip would cover the popover, and the tip fades out.
        const popover = await session.screenRect('settings-popover');
        await moveTo(popover.x + 12, popover.y + popover.height / 2);
        await session.page.waitFor("getComputedStyle(document.getElementById('tooltip')).opacity",
            (opacity) => opacity === '0', CHANGE_TIMEOUT_MS);
        await screenshot(shotPath('settings-popover.png'),
            { x: popover.x - 10, y: popover.y - 10, width: popover.width + 20, height: popover.height + 20 });

        assert.deepEqual(lookDifferences(await session.page.evaluate(measureLookExpression())), []);
        await clickGear(session, { shown: false });
    });

    test('pushes the meters to the page about 30 times a second', async () => {
        const { page } = context.session;
        await page.evaluate(`(() => {
            const draw = window.updateMeters;
            window.e2ePushCount = 0;
            window.updateMeters = (record) => { window.e2ePushCount += 1; draw(record); };
            return true;
        })()`);
        // A measuring window, not a wait for something to happen.
        await new Promise((resolve) => setTimeout(resolve, PUSH_COUNT_SECONDS * 1000));
        const perSecond = (await page.evaluate('window.e2ePushCount')) / PUSH_COUNT_SECONDS;
        console.log(`meter pushes: ${perSecond.toFixed(1)} per second`);
        assert.ok(perSecond >= PUSHES_PER_SECOND.min && perSecond <= PUSHES_PER_SECOND.max, `${perSecond}/s`);
    });

    test('LEARN clicked twice sets the gain offset to meet the target', async () => {
        const { session } = context;
        const start = await session.screenCentre('learn-btn');
        await click(start.x, start.y);
        await session.waitForText('learn-btn', 'LEARNING...');
        assert.equal(await session.page.evaluate(
            "document.getElementById('learn-info').classList.contains('visible')"), true);
        await session.page.waitFor("document.getElementById('lufs-integrated').textContent",
            (text) => text.endsWith(' LUFS') && !text.startsWith('--'), 5000);
        const elapsed = await session.page.waitFor("document.getElementById('learn-elapsed').textContent",
            (text) => numberIn(text) > LEARN_RUN_SECONDS, 15000);
        await screenshot(shotPath('02-learning.png'));

        // The open Learn panel has moved the button.
        const stop = await session.screenCentre('learn-btn');
        await click(stop.x, stop.y);
        await session.waitForText('learn-btn', 'DONE');
        await screenshot(shotPath('03-learn-done.png'));

        const measuredLufs = numberIn(await session.text('lufs-integrated'));
        const peakDbfs = numberIn(await session.text('lufs-true-peak'));
        const expectedDb = Math.min(DEFAULT_TARGET_LUFS - measuredLufs, LEARN_PEAK_CEILING_DBFS - peakDbfs);
        const offsetDb = toDecibels(gainOffsetRange, (await session.host.parameter('Gain Offset')).value);
        console.log(`Learn over ${elapsed}: measured ${measuredLufs} LUFS, peak ${peakDbfs} dBFS, `
            + `gain offset ${offsetDb.toFixed(2)} dB, expected ${expectedDb.toFixed(2)} dB`);
        assert.ok(Math.abs(measuredLufs - PROGRAMME_LUFS) < PROGRAMME_TOLERANCE_LU, `${measuredLufs} LUFS`);
        assert.ok(Math.abs(offsetDb - expectedDb) <= LEARN_OFFSET_TOLERANCE_DB, `${offsetDb} dB`);

        await session.host.setParameter('Trim', toNormalised(trimRange, 1));
        await session.waitForText('learn-btn', 'LEARN');
        assert.equal(await session.page.evaluate(
            "document.getElementById('learn-info').classList.contains('visible')"), false);
        await session.host.setParameter('Trim', toNormalised(trimRange, 0));
    });

    test('dragging the gain knob is one gesture that ends at the value the page shows', async () => {
        const { session } = context;
        await session.host.takeGestures();
        const before = toDecibels(gainOffsetRange, (await session.host.parameter('Gain Offset')).value);
        const knob = await session.screenCentre('gain-knob');

        await dragUp(knob.x, knob.y, KNOB_DRAG_PIXELS);

        assert.deepEqual(await session.gesturesOnceEnded(), { 'Gain Offset': { begins: 1, ends: 1 } });
        const hostDb = toDecibels(gainOffsetRange, (await session.host.parameter('Gain Offset')).value);
        const shownDb = numberIn(await session.page.waitFor("document.getElementById('gain-value').textContent",
            (text) => Math.abs(numberIn(text) - hostDb) <= 0.05, CHANGE_TIMEOUT_MS));
        console.log(`knob drag: ${before.toFixed(2)} dB to ${hostDb.toFixed(2)} dB, page shows ${shownDb}`);
        assert.ok(hostDb > before + 1, `${before} dB to ${hostDb} dB`);
        await screenshot(shotPath('04-knob-dragged.png'));
    });

    test('French chosen in the settings is saved and paints a fresh instance in French', async () => {
        const { session } = context;
        await clickGear(session, { shown: true });

        // The select opens WebKit's own pop-up menu; once it is on screen, the keyboard picks the
        // entry after English.
        const select = await session.screenCentre('lang-select');
        await click(select.x, select.y);
        await waitForTopLevelWindow(session.helperPid(), CHANGE_TIMEOUT_MS);
        await pressKeys('Down', 'Return');
        await session.page.waitFor('document.documentElement.lang', (lang) => lang === 'fr', 5000);
        await session.waitForText('learn-btn', 'MESURER');

        const stateFile = join(shots, 'french-state.bin');
        const saved = await session.host.saveState(stateFile);
        assert.equal(saved.uiLanguage, 'fr', saved.pluginState);

        await session.closeEditor();
        await session.host.reloadFromState(stateFile);
        await session.openEditor();
        await session.page.waitFor('document.documentElement.lang', (lang) => lang === 'fr', 5000);
        await session.waitForText('learn-btn', 'MESURER');
        assert.equal(await session.page.evaluate("document.getElementById('lang-select').value"), 'fr');
        await screenshot(shotPath('05-french-after-restore.png'));
        await session.closeEditor();
    });
});

describe('the editor opened while the window manager falls behind', () => {
    const context = hostedEditor();

    test('fills its window and takes clicks once the window manager catches up', async () => {
        const { session } = context;
        // As on a loaded machine: the window manager handles the editor's window seconds after
        // the helper has embedded the page and the page has loaded.
        const windowManager = Number(process.env.LEVRIN_WINDOW_MANAGER_PID);
        process.kill(windowManager, 'SIGSTOP');
        try {
            await session.openEditor({ loadedOnly: true });
            // The stall itself, not a wait for something to happen.
            await new Promise((resolve) => setTimeout(resolve, WINDOW_MANAGER_STALL_MS));
        } finally {
            process.kill(windowManager, 'SIGCONT');
        }
        await session.connectToPage();
        await waitForMeterPushes(session.page, PUSHES_AFTER_MAPPING, CHANGE_TIMEOUT_MS);

        await pollUntil(async () => {
            const { width, height } = await session.host.openEditor();
            return [width, height];
        }, ([width, height]) => width === PAGE_WIDTH && height === PAGE_HEIGHT, CHANGE_TIMEOUT_MS,
        "the editor's size in the host");
        await session.page.waitFor('JSON.stringify([innerWidth, innerHeight])',
            (size) => size === JSON.stringify([PAGE_WIDTH, PAGE_HEIGHT]), CHANGE_TIMEOUT_MS);
        await clickGear(session, { shown: true });
        await clickGear(session, { shown: false });
    });
});

describe('the editor closed and reopened while audio plays', () => {
    const context = hostedEditor();

    test(`${REOPEN_CYCLES} times: a fresh page each time, nothing left behind, bounded memory`, async () => {
        const { session } = context;
        let baselineKb;

        for (let cycle = 1; cycle <= REOPEN_CYCLES; ++cycle) {
            await session.host.setParameter('Gain Offset', toNormalised(gainOffsetRange, cycle));
            await session.openEditor();
            await session.waitForText('gain-value', `+${cycle}.0`);

            // Closing waits for every page process it saw to end, and fails when one stays.
            const ended = await session.closeEditor();
            assert.ok(ended.some((process) => process.name === 'LevrinWebHelper'), JSON.stringify(ended));
            assert.deepEqual(session.pageProcesses(), []);

            if (cycle === 1) {
                console.log(`page processes ended on close: ${ended.map((process) => process.name).join(', ')}`);
                baselineKb = session.host.residentKilobytes();
            }
        }

        const growthKb = session.host.residentKilobytes() - baselineKb;
        console.log(`host memory: ${baselineKb} kB after the first close, growth ${growthKb} kB `
            + `over ${REOPEN_CYCLES - 1} more cycles (bound ${RSS_GROWTH_BOUND_KB} kB)`);
        assert.ok(growthKb < RSS_GROWTH_BOUND_KB, `${growthKb} kB`);
    });
});
