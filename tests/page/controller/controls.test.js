import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startPageFixture } from '../support/page.js';
import {
    classesOf, openController, parameterValue, postCount, postsSince, setParameter, settle, textOf,
} from './controller-page.js';

const SLIDER_EVENT = {
    gain_offset: '__juce__slidergain_offset',
    trim: '__juce__slidertrim',
    target_level: '__juce__slidertarget_level',
};
const KNOB_SVG = { gain_offset: '#gain-knob', trim: '#trim-knob', target_level: '#target-knob' };
const dbTolerance = 1e-4; // parameters hold single-precision values

let fixture;
before(async () => { fixture = await startPageFixture(); });
after(() => fixture.close());

async function centreOf(page, selector) {
    const box = await page.locator(selector).boundingBox();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function withShift(page, shift, action) {
    if (shift) await page.keyboard.down('Shift');
    await action();
    if (shift) await page.keyboard.up('Shift');
}

function eventTypes(posts) {
    return posts.map((post) => post.payload.eventType);
}

describe('knobs', () => {
    // From the defaults: gain 0 dB, trim 0 dB, target -18 dB.
    const dragCases = [
        { knob: 'gain_offset', up: 10, expected: 4.0, readout: ['#gain-value', '+4.0'] },
        { knob: 'gain_offset', up: -10, expected: -4.0, readout: ['#gain-value', '-4.0'] },
        { knob: 'gain_offset', up: 1, expected: 0.4 },
        { knob: 'gain_offset', up: 3, shift: true, expected: 0.4 },
        { knob: 'gain_offset', up: 10, steps: 5, expected: 4.0, note: 'each move adds only its own distance' },
        { knob: 'gain_offset', up: 110, expected: 40, readout: ['#gain-value', '+40.0'], note: 'stops at the top' },
        { knob: 'trim', up: 1, expected: 0.1 },
        { knob: 'trim', up: 5, expected: 0.3, readout: ['#trim-value', '+0.3 dB'] },
        { knob: 'trim', up: 2, shift: true, expected: 0, readout: ['#trim-value', '+0.0 dB'], note: 'under half a step' },
        { knob: 'target_level', up: 1, expected: -17.8 },
        { knob: 'target_level', up: 5, expected: -17.1, readout: ['#target-value', '-17.1 dB'] },
        { knob: 'target_level', up: 5, shift: true, expected: -17.7 },
        { knob: 'target_level', up: -110, expected: -36, readout: ['#target-value', '-36.0 dB'], note: 'stops at the bottom' },
    ];

    for (const { knob, up, shift = false, steps = 1, expected, readout, note } of dragCases) {
        test(`a drag of ${up} px${shift ? ' with Shift' : ''} moves ${knob} to ${expected} dB in one gesture${note ? ` (${note})` : ''}`, async (t) => {
            const { page } = await openController(fixture, t);
            const { x, y } = await centreOf(page, KNOB_SVG[knob]);
            const mark = await postCount(page);

            await page.mouse.move(x, y);
            await page.mouse.down();
            await withShift(page, shift, () => page.mouse.move(x, y - up, { steps }));
            await page.mouse.up();
            await settle(page);

            const types = eventTypes(await postsSince(page, mark, SLIDER_EVENT[knob]));
            assert.deepEqual(types, ['sliderDragStarted', ...Array(steps).fill('valueChanged'), 'sliderDragEnded']);
            assert.ok(Math.abs((await parameterValue(page, knob)) - expected) < dbTolerance);
            if (readout) assert.equal(await textOf(page, readout[0]), readout[1]);
        });
    }

    const wheelCases = [
        { knob: 'gain_offset', deltaY: -100, expected: 1.6 },
        { knob: 'gain_offset', deltaY: 100, expected: -1.6 },
        { knob: 'gain_offset', deltaY: -1000, expected: 1.6, note: 'one step whatever the delta' },
        { knob: 'gain_offset', deltaY: -100, shift: true, expected: 0.4 },
        { knob: 'gain_offset', deltaX: 100, expected: -1.6, note: 'a horizontal wheel lowers' },
        { knob: 'trim', deltaY: -100, expected: 0.2 },
        { knob: 'trim', deltaY: -100, shift: true, expected: 0.1 },
        { knob: 'target_level', deltaY: -100, expected: -17.3 },
        { knob: 'target_level', deltaY: 100, shift: true, expected: -18.2 },
        { knob: 'target_level', start: 0, deltaY: -100, expected: 0, note: 'stops at the top' },
    ];

    for (const { knob, start, deltaX = 0, deltaY = 0, shift = false, expected, note } of wheelCases) {
        test(`a wheel step (${deltaX}, ${deltaY})${shift ? ' with Shift' : ''} moves ${knob} to ${expected} dB without a gesture${note ? ` (${note})` : ''}`, async (t) => {
            const { page } = await openController(fixture, t, start === undefined ? {} : { values: { [knob]: start } });
            const { x, y } = await centreOf(page, KNOB_SVG[knob]);
            await page.mouse.move(x, y);
            const mark = await postCount(page);

            await withShift(page, shift, () => page.mouse.wheel(deltaX, deltaY));
            await page.waitForFunction((m) => window.__bridgeBackend.posted.length > m, mark);
            await settle(page);

            assert.deepEqual(eventTypes(await postsSince(page, mark, SLIDER_EVENT[knob])), ['valueChanged']);
            assert.ok(Math.abs((await parameterValue(page, knob)) - expected) < dbTolerance);
        });
    }

    const doubleClickCases = [
        { knob: 'gain_offset', start: 12.5, expected: 0, readout: ['#gain-value', '+0.0'] },
        { knob: 'trim', start: -3, expected: 0, readout: ['#trim-value', '+0.0 dB'] },
        { knob: 'target_level', start: -6, expected: -18, readout: ['#target-value', '-18.0 dB'] },
    ];

    for (const { knob, start, expected, readout } of doubleClickCases) {
        test(`a double-click sets ${knob} to the middle (${expected} dB) outside any gesture`, async (t) => {
            const { page } = await openController(fixture, t, { values: { [knob]: start } });
            const mark = await postCount(page);

            await page.dblclick(KNOB_SVG[knob]);
            await settle(page);

            // Each press is an empty gesture; the reset comes after both.
            assert.deepEqual(eventTypes(await postsSince(page, mark, SLIDER_EVENT[knob])),
                ['sliderDragStarted', 'sliderDragEnded', 'sliderDragStarted', 'sliderDragEnded', 'valueChanged']);
            assert.ok(Math.abs((await parameterValue(page, knob)) - expected) < dbTolerance);
            assert.equal(await textOf(page, readout[0]), readout[1]);
        });
    }

    test('the knob drawing follows the value: arc, large-arc flag and dot', async (t) => {
        const { page } = await openController(fixture, t);
        const cases = [
            { db: -40, norm: 0, arc: false },
            { db: -39.7, norm: 0.00375, arc: false },
            { db: -39.5, norm: 0.00625, arc: true, largeArc: 0 },
            { db: 0, norm: 0.5, arc: true, largeArc: 0 },
            { db: 13.2, norm: 0.665, arc: true, largeArc: 0 },
            { db: 13.6, norm: 0.67, arc: true, largeArc: 1 },
            { db: 40, norm: 1, arc: true, largeArc: 1 },
        ];
        const pointAt = (norm) => {
            const angle = ((135 + norm * 270) * Math.PI) / 180;
            return [24 + 18 * Math.cos(angle), 24 + 18 * Math.sin(angle)];
        };
        const [startX, startY] = pointAt(0);
        const close = (actual, expected) => Math.abs(actual - expected) < 1e-4;

        for (const { db, norm, arc, largeArc } of cases) {
            await setParameter(page, 'gain_offset', db, { exact: true });
            const drawn = await page.evaluate(() => ({
                track: document.getElementById('gain-track').getAttribute('d'),
                fill: document.getElementById('gain-fill').getAttribute('d'),
                cx: Number(document.getElementById('gain-dot').getAttribute('cx')),
                cy: Number(document.getElementById('gain-dot').getAttribute('cy')),
            }));
            const [dotX, dotY] = pointAt(norm);
            assert.ok(close(drawn.cx, dotX) && close(drawn.cy, dotY), `dot at ${db} dB`);

            const track = drawn.track.split(' ');
            assert.deepEqual([track[0], track[3], track[4], track[5], track[6], track[7], track[8]], ['M', 'A', '18', '18', '0', '1', '1']);

            if (!arc) {
                assert.equal(drawn.fill, '', `no value arc at ${db} dB`);
                continue;
            }
            const fill = drawn.fill.split(' ');
            assert.equal(fill.length, 11);
            assert.deepEqual([fill[0], fill[3], fill[4], fill[5], fill[6], fill[7], fill[8]],
                ['M', 'A', '18', '18', '0', String(largeArc), '1'], `arc at ${db} dB`);
            assert.ok(close(Number(fill[1]), startX) && close(Number(fill[2]), startY));
            assert.ok(close(Number(fill[9]), dotX) && close(Number(fill[10]), dotY));
        }
    });
});

describe('target presets', () => {
    const presetButton = (row, db) => `#preset-${row} .preset-btn[data-target="${db}"]`;
    const litPresets = (page) => page.evaluate(() =>
        Array.from(document.querySelectorAll('#target-preset-row .preset-btn.active'))
            .map((button) => `${button.parentElement.id.replace('preset-', '')} ${button.dataset.target}`));

    test('a preset is lit exactly while the target lies within 0.05 dB of it', async (t) => {
        const { page } = await openController(fixture, t);
        const cases = [
            { db: -18, lit: ['dbfs -18'] },
            { db: -16, lit: ['dbfs -16', 'lufs -16'] },
            { db: -16.04, lit: ['dbfs -16', 'lufs -16'] },
            { db: -15.96, lit: ['dbfs -16', 'lufs -16'] },
            { db: -16.06, lit: [] },
            { db: -16.1, lit: [] },
            { db: -20, lit: ['dbfs -20'] },
            { db: -14, lit: ['lufs -14'] },
            { db: -23, lit: ['lufs -23'] },
            { db: -22.9, lit: [] },
        ];
        for (const { db, lit } of cases) {
            await setParameter(page, 'target_level', db, { exact: true });
            assert.deepEqual(await litPresets(page), lit, `target ${db} dB`);
        }
    });

    test('before the target range arrives no preset is lit', async (t) => {
        const { page } = await openController(fixture, t, { silentRelays: ['target_level'] });
        assert.deepEqual(await litPresets(page), []);

        await page.evaluate(() => window.__bridgeBackend.answerInitialUpdate('target_level'));
        await settle(page);
        assert.deepEqual(await litPresets(page), ['dbfs -18']);
    });

    const clickCases = [
        { row: 'lufs', db: -23, lit: ['lufs -23'] },
        { row: 'dbfs', db: -16, lit: ['dbfs -16', 'lufs -16'] },
        { row: 'dbfs', db: -20, lit: ['dbfs -20'] },
    ];

    for (const { row, db, lit } of clickCases) {
        test(`clicking the ${row} preset ${db} sets the target in one gesture`, async (t) => {
            const { page } = await openController(fixture, t);
            const mark = await postCount(page);

            await page.click(presetButton(row, db));
            await settle(page);

            const posts = await postsSince(page, mark, SLIDER_EVENT.target_level);
            assert.deepEqual(eventTypes(posts), ['sliderDragStarted', 'valueChanged', 'sliderDragEnded']);
            assert.ok(Math.abs(posts[1].payload.value - db) < dbTolerance);
            assert.deepEqual(await litPresets(page), lit);
            assert.equal(await textOf(page, '#target-value'), `${db.toFixed(1)} dB`);
        });
    }
});

describe('buttons and selectors', () => {
    // Each click is held at the backend: the face must not change until the value comes back.
    const clickCases = [
        { click: '#phase-l-btn', eventId: '__juce__togglephase_invert_l', sent: true, changed: ['#phase-l-btn', 'active', true] },
        { click: '#phase-r-btn', eventId: '__juce__togglephase_invert_r', sent: true, changed: ['#phase-r-btn', 'active', true] },
        { click: '#swap-btn', eventId: '__juce__togglechannel_swap', sent: true, changed: ['#swap-btn', 'active', true] },
        { click: '#mono-btn', values: { mono_sum: true }, eventId: '__juce__togglemono_sum', sent: false, changed: ['#mono-btn', 'active', false] },
        { click: '#measurement-mode-selector [data-index="1"]', eventId: '__juce__comboBoxmeasurement_mode', sent: 1, changed: ['#measurement-mode-selector [data-index="1"]', 'active', true] },
        { click: '#meter-mode-selector [data-index="0"]', eventId: '__juce__comboBoxmeter_mode', sent: 0, changed: ['#meter-mode-selector [data-index="0"]', 'active', true] },
        { click: '#meter-mode-selector [data-index="3"]', eventId: '__juce__comboBoxmeter_mode', sent: 1, changed: ['#meter-mode-selector [data-index="2"]', 'active', false] },
        { click: '#ms-enc-btn', eventId: '__juce__comboBoxms_mode', sent: 0.5, changed: ['#ms-enc-btn', 'ms-active', true] },
        { click: '#ms-dec-btn', eventId: '__juce__comboBoxms_mode', sent: 1, changed: ['#ms-dec-btn', 'ms-active', true] },
        { click: '#ms-off-btn', values: { ms_mode: 2 }, eventId: '__juce__comboBoxms_mode', sent: 0, changed: ['#ms-off-btn', 'active', true] },
    ];

    for (const { click, values = {}, eventId, sent, changed: [selector, className, expected] } of clickCases) {
        test(`${click} sends ${sent} and repaints only when the value comes back`, async (t) => {
            const { page } = await openController(fixture, t, { values });
            await page.evaluate(() => { window.__bridgeBackend.holdEchoes = true; });
            const mark = await postCount(page);

            await page.click(click);
            const posts = await postsSince(page, mark, eventId);
            assert.deepEqual(posts.map((post) => post.payload), [{ eventType: 'valueChanged', value: sent }]);
            assert.equal((await classesOf(page, selector)).includes(className), !expected, 'unchanged before the echo');

            await page.evaluate(() => window.__bridgeBackend.releaseEchoes());
            await settle(page);
            assert.equal((await classesOf(page, selector)).includes(className), expected);
        });
    }

    test('the mid/side buttons light one at a time, OFF as active and the others as ms-active', async (t) => {
        const { page } = await openController(fixture, t);
        const lit = () => page.evaluate(() => ['ms-off-btn', 'ms-enc-btn', 'ms-dec-btn'].map((id) => {
            const list = document.getElementById(id).classList;
            return [list.contains('active'), list.contains('ms-active')];
        }));
        const cases = [
            { choice: 0, expected: [[true, false], [false, false], [false, false]] },
            { choice: 1, expected: [[false, false], [false, true], [false, false]] },
            { choice: 2, expected: [[false, false], [false, false], [false, true]] },
        ];
        for (const { choice, expected } of cases) {
            await setParameter(page, 'ms_mode', choice);
            assert.deepEqual(await lit(), expected, `choice ${choice}`);
        }
    });

    test('the controls show the plug-in values after loading', async (t) => {
        const { page } = await openController(fixture, t, {
            values: { gain_offset: 12.5, trim: -0.5, target_level: -23, measurement_mode: 1, meter_mode: 0, phase_invert_r: true, ms_mode: 1 },
        });
        assert.equal(await textOf(page, '#gain-value'), '+12.5');
        assert.equal(await textOf(page, '#trim-value'), '-0.5 dB');
        assert.equal(await textOf(page, '#target-value'), '-23.0 dB');
        const litTexts = (selector) => page.evaluate((sel) => Array.from(document.querySelectorAll(sel), (element) => element.textContent), selector);
        assert.deepEqual(await litTexts('#measurement-mode-selector .active'), ['RMS']);
        assert.deepEqual(await litTexts('#meter-mode-selector .active'), ['Peak']);
        assert.deepEqual(await litTexts('#target-preset-row .active'), ['-23']);
        assert.deepEqual(await litTexts('.utility-row .active, .utility-row .ms-active'), ['PH R', 'ENC']);
    });

    test('the Learn button calls toggleLearn once per click and waits for the meters to change its face', async (t) => {
        const { page } = await openController(fixture, t);
        const mark = await postCount(page);

        await page.click('#learn-btn');
        await settle(page);

        const invokes = await postsSince(page, mark, '__juce__invoke');
        assert.deepEqual(invokes.map((post) => [post.payload.name, post.payload.params]), [['toggleLearn', []]]);
        assert.equal(await page.evaluate(() => window.__bridgeBackend.learnActive), true);
        assert.equal(await textOf(page, '#learn-btn'), 'LEARN');
    });
});
