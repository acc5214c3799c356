// Pictures of the page for people to look at: each language, and each Learn
// state. They land in the artefact folder (env LEVRIN_ARTIFACTS_DIR).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { startPageFixture } from '../support/page.js';
import { artifactsDir } from '../support/artifacts.js';
import { amplitude, openController, pushMeters } from './controller-page.js';

// Programme material about 12 dB below full scale, a little louder out than in.
const PLAYING = {
    inputPeakL: amplitude(-6.2), inputPeakR: amplitude(-7.1), inputRmsL: amplitude(-17), inputRmsR: amplitude(-18.4),
    outputPeakL: amplitude(-3.2), outputPeakR: amplitude(-4.1), outputRmsL: amplitude(-14), outputRmsR: amplitude(-15.4),
    vuLevelL: amplitude(-16.5), vuLevelR: amplitude(-17.8), vuLevelOutL: amplitude(-13.5), vuLevelOutR: amplitude(-14.8),
    momentaryLufsIn: -17.2, momentaryLufsOut: -14.2,
};

const LEARN_STATES = {
    measuring: { learnState: 1, learnConfidence: 2, momentaryLUFS: -17.4, shortTermLUFS: -17.9, integratedLUFS: -18.3, samplePeakDBFS: -5.8, learnElapsedSeconds: 9.6 },
    done: { learnState: 2, learnConfidence: 3, momentaryLUFS: -17.2, shortTermLUFS: -17.6, integratedLUFS: -18.1, samplePeakDBFS: -5.8, learnElapsedSeconds: 21.4 },
    'too-quiet': { learnState: 2, learnConfidence: 0, momentaryLUFS: -100, shortTermLUFS: -100, integratedLUFS: -100, samplePeakDBFS: -100, learnElapsedSeconds: 0.4 },
};

let fixture;
let folder;
before(async () => {
    fixture = await startPageFixture();
    folder = artifactsDir('controller');
});
after(() => fixture.close());

async function capture(page, name) {
    const path = join(folder, `${name}.png`);
    await page.screenshot({ path });
    assert.ok(statSync(path).size > 0, path);
}

for (const language of ['en', 'fr', 'zh-Hans']) {
    test(`screenshot of the page in ${language}`, async (t) => {
        const { page } = await openController(fixture, t, { language, values: { gain_offset: 3.5, trim: -0.8 } });
        await pushMeters(page, PLAYING);
        await page.click('#gear-btn');
        await capture(page, `language-${language}`);
    });
}

for (const [state, learn] of Object.entries(LEARN_STATES)) {
    test(`screenshot of the Learn state ${state}`, async (t) => {
        const { page } = await openController(fixture, t, { values: { meter_mode: 3, target_level: -16 } });
        await pushMeters(page, { ...PLAYING, ...learn });
        await capture(page, `learn-${state}`);
    });
}
