import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startPageFixture } from '../support/page.js';
import {
    amplitude, classesOf, meterRecord, openController, pushMeters, setParameter, textOf,
} from './controller-page.js';

const BARS = ['input-meter-l', 'input-meter-r', 'output-meter-l', 'output-meter-r'];
const GRADIENT = {
    hot: 'linear-gradient(to top, #5a7a4e, #6B8E4E, #C9A27B, #a04030)',
    warm: 'linear-gradient(to top, #5a7a4e, #6B8E4E, #C9A27B)',
    cool: 'linear-gradient(to top, #5a7a4e, #6B8E4E, #8BA870)',
};
const MODE = { peak: 0, rms: 1, vu: 2, lufs: 3 };
const percentTolerance = 1e-3; // the browser keeps six significant digits of a style length

// The two doubles either side of -0.5 dBFS: 20 log10 gives -0.5000000000000009
// for the first and -0.4999999999999999 for the second.
const AMPLITUDE_AT_CLIP_THRESHOLD = 0.9440608762859233;
const AMPLITUDE_ABOVE_CLIP_THRESHOLD = 0.9440608762859234;

let fixture;
before(async () => { fixture = await startPageFixture(); });
after(() => fixture.close());

function percentOf(db) {
    return Math.min(100, Math.max(0, ((db + 60) / 60) * 100));
}

/** Height (number, %) and gradient name of each bar. */
function readBars(page) {
    return page.evaluate(([ids, gradients]) => {
        // Compare gradients in the browser's own serialisation.
        const probe = document.createElement('div');
        const names = Object.fromEntries(Object.entries(gradients).map(([name, css]) => {
            probe.style.background = css;
            return [probe.style.background, name];
        }));
        return ids.map((id) => {
            const style = document.getElementById(id).style;
            return { height: parseFloat(style.height), colour: names[style.background] ?? style.background };
        });
    }, [BARS, GRADIENT]);
}

function readTexts(page, ids) {
    return page.evaluate((list) => list.map((id) => document.getElementById(id).textContent), ids);
}

function assertHeights(actual, expectedDb, message) {
    actual.forEach(({ height }, i) => assert.ok(Math.abs(height - percentOf(expectedDb[i])) < percentTolerance,
        `${message}: ${BARS[i]} at ${height}% for ${expectedDb[i]} dB`));
}

describe('bars', () => {
    const levels = {
        inputPeakL: amplitude(-3), inputPeakR: amplitude(-12), inputRmsL: amplitude(-15), inputRmsR: amplitude(-24),
        outputPeakL: amplitude(-1), outputPeakR: amplitude(-30), outputRmsL: amplitude(-9), outputRmsR: amplitude(-36),
        vuLevelL: amplitude(-20), vuLevelR: amplitude(-5), vuLevelOutL: amplitude(-42), vuLevelOutR: amplitude(-17),
        momentaryLufsIn: -14, momentaryLufsOut: -27,
    };
    const modeCases = [
        { mode: 'peak', db: [-3, -12, -1, -30], colours: ['hot', 'warm', 'hot', 'cool'] },
        { mode: 'rms', db: [-15, -24, -9, -36], colours: ['warm', 'cool', 'warm', 'cool'] },
        { mode: 'vu', db: [-20, -5, -42, -17], colours: ['cool', 'hot', 'cool', 'warm'] },
        { mode: 'lufs', db: [-14, -14, -27, -27], colours: ['warm', 'warm', 'cool', 'cool'] },
    ];

    test('each meter mode draws its own levels, in height and colour', async (t) => {
        const { page } = await openController(fixture, t);
        for (const { mode, db, colours } of modeCases) {
            await setParameter(page, 'meter_mode', MODE[mode]);
            await pushMeters(page, levels);
            const bars = await readBars(page);
            assertHeights(bars, db, mode);
            assert.deepEqual(bars.map((bar) => bar.colour), colours, mode);
        }
    });

    test('colour thresholds: above -6 hot, above -18 warm, else cool; heights clamp to the scale', async (t) => {
        const { page } = await openController(fixture, t, { values: { meter_mode: MODE.lufs } });
        const cases = [
            { lufs: 3, height: 100, colour: 'hot' },
            { lufs: -5.99, height: percentOf(-5.99), colour: 'hot' },
            { lufs: -6, height: 90, colour: 'warm' },
            { lufs: -17.99, height: percentOf(-17.99), colour: 'warm' },
            { lufs: -18, height: 70, colour: 'cool' },
            { lufs: -70, height: 0, colour: 'cool' },
            { lufs: -100, height: 0, colour: 'cool' },
        ];
        for (const { lufs, height, colour } of cases) {
            await pushMeters(page, { momentaryLufsIn: lufs });
            const [left, right] = await readBars(page);
            for (const bar of [left, right]) {
                assert.ok(Math.abs(bar.height - height) < percentTolerance, `${lufs} LUFS: height ${bar.height}`);
                assert.equal(bar.colour, colour, `${lufs} LUFS`);
            }
        }
    });

    test('peak caps sit at the peak in every mode and clip strips light only above -0.5 dBFS', async (t) => {
        const { page } = await openController(fixture, t);
        const cases = [
            { amp: 0, bottom: 0, clipping: false },
            { amp: 0.00001, bottom: 0, clipping: false },
            { amp: amplitude(-30), bottom: 50, clipping: false },
            { amp: AMPLITUDE_AT_CLIP_THRESHOLD, bottom: percentOf(-0.5), clipping: false },
            { amp: AMPLITUDE_ABOVE_CLIP_THRESHOLD, bottom: percentOf(-0.5), clipping: true },
            { amp: 2, bottom: 100, clipping: true },
        ];
        for (const mode of ['vu', 'lufs']) {
            await setParameter(page, 'meter_mode', MODE[mode]);
            for (const { amp, bottom, clipping } of cases) {
                await pushMeters(page, { inputPeakL: amp, inputPeakR: amp, outputPeakL: amp, outputPeakR: amp });
                const marks = await page.evaluate(() => ['input', 'output'].flatMap((side) => ['l', 'r'].map((channel) => ({
                    bottom: parseFloat(document.getElementById(`${side}-peak-cap-${channel}`).style.bottom),
                    clipping: document.getElementById(`${side}-clip-${channel}`).classList.contains('clipping'),
                }))));
                for (const mark of marks) {
                    assert.ok(Math.abs(mark.bottom - bottom) < percentTolerance, `${mode}, amplitude ${amp}: cap at ${mark.bottom}%`);
                    assert.equal(mark.clipping, clipping, `${mode}, amplitude ${amp}`);
                }
            }
        }
    });
});

describe('readouts', () => {
    const levels = {
        inputPeakL: amplitude(-3.04), inputPeakR: amplitude(-8),
        inputRmsL: amplitude(-20), inputRmsR: amplitude(-15.5),
        vuLevelL: amplitude(-15), vuLevelR: amplitude(-40),
        momentaryLufsIn: -98.96,
        outputPeakL: 1.5, outputPeakR: amplitude(-6),
        outputRmsL: 0, outputRmsR: 0.00001,
        vuLevelOutL: amplitude(-21), vuLevelOutR: 0,
        momentaryLufsOut: -99,
    };
    // The louder channel four ways; VU relative to -18 dBFS and signed.
    const methodIn = ['-3.0', '-15.5', '+3.0', '-99.0'];
    const methodOut = ['3.5', '-inf', '-3.0', '-inf'];
    const modeCases = [
        { mode: 'peak', caption: 'RMS', avgIn: '-15.5', avgOut: '-inf' },
        { mode: 'rms', caption: 'RMS', avgIn: '-15.5', avgOut: '-inf' },
        { mode: 'vu', caption: 'VU', avgIn: '+3.0', avgOut: '-3.0' },
        { mode: 'lufs', caption: 'LUFS', avgIn: '-99.0', avgOut: '-inf' },
    ];

    for (const { mode, caption, avgIn, avgOut } of modeCases) {
        test(`in ${mode} mode the readouts, the method strip and its lit column`, async (t) => {
            const { page } = await openController(fixture, t, { values: { meter_mode: MODE[mode] } });
            await pushMeters(page, levels);

            assert.deepEqual(await readTexts(page, ['input-db-peak', 'input-db-avg-cap', 'input-db-avg']), ['-3.0', caption, avgIn]);
            assert.deepEqual(await readTexts(page, ['output-db-peak', 'output-db-avg-cap', 'output-db-avg']), ['3.5', caption, avgOut]);
            assert.deepEqual(await readTexts(page, [0, 1, 2, 3].map((m) => `method-in-${m}`)), methodIn);
            assert.deepEqual(await readTexts(page, [0, 1, 2, 3].map((m) => `method-out-${m}`)), methodOut);
            const lit = await page.evaluate(() => Array.from(document.querySelectorAll('#method-strip .active'), (cell) => cell.dataset.mode));
            assert.deepEqual(lit, [String(MODE[mode]), String(MODE[mode]), String(MODE[mode])]);
        });
    }

    test('a mode change recaptions the readouts at once and redraws their values at the next push', async (t) => {
        const { page } = await openController(fixture, t);
        await pushMeters(page, levels);
        await setParameter(page, 'meter_mode', MODE.peak);
        assert.deepEqual(await readTexts(page, ['input-db-avg-cap', 'input-db-avg']), ['RMS', '+3.0']);
        await pushMeters(page, levels);
        assert.deepEqual(await readTexts(page, ['input-db-avg-cap', 'input-db-avg']), ['RMS', '-15.5']);
    });
});

describe('scale and marks', () => {
    const cases = [
        { mode: 'peak', target: -18, sectionClass: 'mode-dbfs', numerals: ['0', '-6', '-12', '-18', '-24', '-36', '-60'] },
        { mode: 'rms', target: -14, sectionClass: 'mode-dbfs', numerals: ['0', '-6', '-12', '-18', '-24', '-36', '-60'] },
        { mode: 'vu', target: -18, sectionClass: 'mode-vu', numerals: ['+18', '+12', '+6', '0', '-6', '-18', '-42'] },
        { mode: 'vu', target: -23, sectionClass: 'mode-vu', numerals: ['+18', '+12', '+6', '0', '-6', '-18', '-42'] },
        { mode: 'lufs', target: -18, sectionClass: 'mode-lufs', numerals: ['+18', '+12', '+6', '0', '-6', '-18', '-42'] },
        { mode: 'lufs', target: -14, sectionClass: 'mode-lufs', numerals: ['+14', '+8', '+2', '-4', '-10', '-22', '-46'] },
        { mode: 'lufs', target: -23, sectionClass: 'mode-lufs', numerals: ['+23', '+17', '+11', '+5', '-1', '-13', '-37'] },
        { mode: 'lufs', target: -16.5, sectionClass: 'mode-lufs', numerals: ['+17', '+11', '+5', '-1', '-7', '-19', '-43'] },
    ];

    test('numerals, mode class and target lines follow the meter mode and the target', async (t) => {
        const { page } = await openController(fixture, t);
        for (const { mode, target, sectionClass, numerals } of cases) {
            await setParameter(page, 'meter_mode', MODE[mode]);
            await setParameter(page, 'target_level', target);
            const drawn = await page.evaluate(() => ({
                columns: Array.from(document.querySelectorAll('.meter-scale'), (scale) =>
                    Array.from(scale.querySelectorAll('span[data-db]'), (mark) => mark.textContent)),
                modeClasses: Array.from(document.querySelector('.meter-section').classList).filter((c) => c.startsWith('mode-')),
                targetLines: ['output-target-l', 'output-target-r'].map((id) => parseFloat(document.getElementById(id).style.bottom)),
            }));
            const label = `${mode}, target ${target}`;
            assert.deepEqual(drawn.columns, [numerals, numerals], label);
            assert.deepEqual(drawn.modeClasses, [sectionClass], label);
            for (const bottom of drawn.targetLines) assert.ok(Math.abs(bottom - percentOf(target)) < percentTolerance, label);
        }
    });

    test('the meters take the saved mode and target of the plug-in at load', async (t) => {
        const { page } = await openController(fixture, t, { values: { meter_mode: MODE.lufs, target_level: -23 } });
        assert.deepEqual(await readTexts(page, ['input-db-avg-cap']), ['LUFS']);
        assert.equal(await page.locator('#input-meter-group .meter-scale span[data-db="0"]').textContent(), '+23');
    });
});

describe('Learn button and panel', () => {
    test('the Learn face changes only when the state changes, reading the confidence then', async (t) => {
        const { page } = await openController(fixture, t);
        const steps = [
            { push: { learnState: 1, learnConfidence: 0, momentaryLUFS: -20 }, face: 'LEARNING...', classes: ['learning'], panel: true },
            { push: { learnState: 1, learnConfidence: 2, momentaryLUFS: -19 }, face: 'LEARNING...', classes: ['learning'], panel: true },
            { push: { learnState: 2, learnConfidence: 0, momentaryLUFS: -18 }, face: 'TOO QUIET', classes: ['complete'], panel: true },
            { push: { learnState: 2, learnConfidence: 3, momentaryLUFS: -17 }, face: 'TOO QUIET', classes: ['complete'], panel: true },
            { push: { learnState: 0, learnConfidence: 3, momentaryLUFS: -30 }, face: 'LEARN', classes: [], panel: false },
            { push: { learnState: 2, learnConfidence: 2, momentaryLUFS: -16 }, face: 'DONE', classes: ['complete'], panel: true },
        ];
        let shownMomentary;
        for (const { push, face, classes, panel } of steps) {
            await pushMeters(page, push);
            const label = JSON.stringify(push);
            assert.equal(await textOf(page, '#learn-btn'), face, label);
            assert.deepEqual((await classesOf(page, '#learn-btn')).filter((c) => c === 'learning' || c === 'complete'), classes, label);
            assert.equal((await classesOf(page, '#learn-info')).includes('visible'), panel, label);
            // While idle the panel keeps its last values.
            if (push.learnState > 0) shownMomentary = `${push.momentaryLUFS.toFixed(1)} LUFS`;
            assert.equal(await textOf(page, '#lufs-momentary'), shownMomentary, label);
        }
    });

    const panelCases = [
        { confidence: 1, text: 'LOW', className: 'learn-info-value confidence-low' },
        { confidence: 2, text: 'MED', className: 'learn-info-value confidence-medium' },
        { confidence: 3, text: 'HIGH', className: 'learn-info-value confidence-high' },
        { confidence: 0, text: '--', className: 'learn-info-value ' },
        { confidence: 7, text: '--', className: 'learn-info-value ' },
    ];

    test('the panel shows its values and the confidence grade with its class', async (t) => {
        const { page } = await openController(fixture, t);
        for (const { confidence, text, className } of panelCases) {
            await pushMeters(page, {
                learnState: 1, learnConfidence: confidence,
                momentaryLUFS: -20.04, shortTermLUFS: -99, integratedLUFS: -98.96, samplePeakDBFS: -1.26, learnElapsedSeconds: 12.34,
            });
            assert.deepEqual(await readTexts(page, ['lufs-momentary', 'lufs-short-term', 'lufs-integrated', 'lufs-true-peak', 'learn-elapsed']),
                ['-20.0 LUFS', '-- LUFS', '-99.0 LUFS', '-1.3 dBFS', '12.3s']);
            const cell = await page.evaluate(() => {
                const element = document.getElementById('learn-confidence');
                return { text: element.textContent, className: element.getAttribute('class'), key: element.getAttribute('data-i18n') };
            });
            assert.equal(cell.text, text, `confidence ${confidence}`);
            assert.equal(cell.className, className, `confidence ${confidence}`);
            assert.equal(cell.key === null, text === '--', `confidence ${confidence}: text key only for a grade`);
        }
    });
});

describe('odd records', () => {
    test('missing or non-numeric values show as no value', async (t) => {
        const { page, pageErrors } = await openController(fixture, t, { values: { meter_mode: MODE.peak } });
        const loud = {
            inputPeakL: 1, inputPeakR: 1, inputRmsL: 0.5, inputRmsR: 0.5, vuLevelL: 0.5, vuLevelR: 0.5, momentaryLufsIn: -10,
            learnState: 1, momentaryLUFS: -10, shortTermLUFS: -10, integratedLUFS: -10, samplePeakDBFS: -1,
        };
        await pushMeters(page, loud);

        await page.evaluate((record) => {
            for (const key of ['inputPeakL', 'inputRmsL', 'momentaryLufsIn', 'shortTermLUFS']) delete record[key];
            Object.assign(record, {
                inputPeakR: 'loud', inputRmsR: null, vuLevelL: Number.NaN, vuLevelR: Number.POSITIVE_INFINITY,
                momentaryLUFS: '-10', integratedLUFS: null, samplePeakDBFS: Number.NaN,
            });
            window.updateMeters(record);
        }, meterRecord({ learnState: 1 }));

        const [inL, inR] = await readBars(page);
        assert.deepEqual([inL.height, inR.height], [0, 0]);
        assert.deepEqual(await page.evaluate(() => ['l', 'r'].map((c) => document.getElementById(`input-peak-cap-${c}`).style.bottom)), ['0%', '0%']);
        assert.deepEqual(await readTexts(page, ['input-db-peak', 'input-db-avg', 'method-in-0', 'method-in-1', 'method-in-2', 'method-in-3']),
            Array(6).fill('-inf'));
        assert.deepEqual(await readTexts(page, ['lufs-momentary', 'lufs-short-term', 'lufs-integrated', 'lufs-true-peak']),
            ['-- LUFS', '-- LUFS', '-- LUFS', '-- dBFS']);
        assert.deepEqual(pageErrors, []);
    });

    test('a push before the content has loaded draws in VU mode', async (t) => {
        const early = meterRecord({ vuLevelL: amplitude(-30), inputPeakL: amplitude(-6) });
        const { page } = await openController(fixture, t, { values: { meter_mode: MODE.peak } }, {
            beforeLoad: (p) => p.addInitScript((record) => {
                document.addEventListener('DOMContentLoaded', () => {
                    window.updateMeters(record);
                    window.__earlyDraw = {
                        height: document.getElementById('input-meter-l').style.height,
                        sectionClass: document.querySelector('.meter-section').className,
                    };
                });
            }, early),
        });
        assert.deepEqual(await page.evaluate(() => window.__earlyDraw), { height: '50%', sectionClass: 'meter-section' });
        assert.deepEqual((await classesOf(page, '.meter-section')), ['meter-section', 'mode-dbfs']);
    });
});
