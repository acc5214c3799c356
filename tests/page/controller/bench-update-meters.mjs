// Benchmark: the cost of one updateMeters call in chromium, as the editor's
// 30 Hz push makes it. Prints the median and spread over many calls; it
// asserts nothing. Run from the repository root:
//   node tests/page/controller/bench-update-meters.mjs [calls]
import { startPageFixture } from '../support/page.js';
import { amplitude, meterRecord, openController } from './controller-page.js';

const calls = Number(process.argv[2] ?? 1000);
const warmUpCalls = 200;
const targetMs = 0.5;

// Varying records, so no call repeats its predecessor's texts; Learn is
// measuring so the panel is drawn too, which is the costliest path.
function recordFor(i) {
    const wobble = (i % 20) / 10;
    return meterRecord({
        inputPeakL: amplitude(-6 - wobble), inputPeakR: amplitude(-7 - wobble),
        inputRmsL: amplitude(-17 - wobble), inputRmsR: amplitude(-18 - wobble),
        outputPeakL: amplitude(-0.2 - wobble), outputPeakR: amplitude(-4 - wobble),
        outputRmsL: amplitude(-14 - wobble), outputRmsR: amplitude(-15 - wobble),
        vuLevelL: amplitude(-16 - wobble), vuLevelR: amplitude(-17 - wobble),
        vuLevelOutL: amplitude(-13 - wobble), vuLevelOutR: amplitude(-14 - wobble),
        momentaryLufsIn: -17 - wobble, momentaryLufsOut: -14 - wobble,
        momentaryLUFS: -17 - wobble, shortTermLUFS: -17.5, integratedLUFS: -18, samplePeakDBFS: -5.5,
        learnState: 1, learnElapsedSeconds: i / 30, learnConfidence: 1 + (i % 3),
    });
}

const noCleanup = { after: () => {} };
const fixture = await startPageFixture();
try {
    const { page } = await openController(fixture, noCleanup);
    const records = Array.from({ length: warmUpCalls + calls }, (_, i) => recordFor(i));
    const timesMs = await page.evaluate(([all, warmUp]) => {
        const measured = [];
        all.forEach((record, i) => {
            const start = performance.now();
            window.updateMeters(record);
            if (i >= warmUp) measured.push(performance.now() - start);
        });
        return measured;
    }, [records, warmUpCalls]);

    timesMs.sort((a, b) => a - b);
    const at = (fraction) => timesMs[Math.min(timesMs.length - 1, Math.floor(fraction * timesMs.length))];
    const format = (ms) => `${ms.toFixed(4)} ms`;
    console.log(`updateMeters over ${calls} calls (after ${warmUpCalls} warm-up calls):`);
    console.log(`  median ${format(at(0.5))}   p90 ${format(at(0.9))}   p99 ${format(at(0.99))}   max ${format(timesMs.at(-1))}`);
    console.log(`  aim: median below ${targetMs} ms -> ${at(0.5) < targetMs ? 'met' : 'NOT met'}`);
    console.log('  (chromium coarsens performance.now() to about 0.1 ms without cross-origin isolation;');
    console.log('   the median is then a step of that grid, and the mean below is the finer figure)');
    console.log(`  mean ${format(timesMs.reduce((sum, ms) => sum + ms, 0) / timesMs.length)}`);
} finally {
    await fixture.close();
}
