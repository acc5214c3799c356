// Pictures of the editor's page as the X server shows it, for comparing the look of two builds:
// the built bundle in the project's editor host, one fixed meter record drawn in each of the four
// meter modes, and once more with the Learn panel shown. The pushes are ignored while the pictures
// are taken, so every build draws exactly the same record.
//
//   LEVRIN_EDITOR_HOST=<LevrinEditorHost> LEVRIN_BUNDLE=<Levrin.vst3> \
//     scripts/run-under-xvfb.sh node --experimental-websocket bench/page-shots.js <folder>
//
// Compare two folders picture by picture, e.g. `compare -metric AE -fuzz 2% a.png b.png diff.png`.
import { mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';

import { EditorSession } from '../tests/e2e/support/editor-session.js';
import { moveTo, regionPixels, screenshot } from '../tests/e2e/support/screen.js';

const folder = process.argv[2];
const SETTLE_TIMEOUT_MS = 5000;
const amplitude = (db) => 10 ** (db / 20);

// Bars in all three gradients, one lit clip strip, caps above the bars, Learn values to show.
const RECORD = {
    inputPeakL: amplitude(-0.2), inputPeakR: amplitude(-9), inputRmsL: amplitude(-14), inputRmsR: amplitude(-21),
    outputPeakL: amplitude(-4), outputPeakR: amplitude(-7.5), outputRmsL: amplitude(-12), outputRmsR: amplitude(-16),
    vuLevelL: amplitude(-17), vuLevelR: amplitude(-20), vuLevelOutL: amplitude(-10), vuLevelOutR: amplitude(-15),
    momentaryLufsIn: -19.3, momentaryLufsOut: -13.6,
    momentaryLUFS: -18.2, shortTermLUFS: -18.7, integratedLUFS: -19.1, samplePeakDBFS: -0.2,
    learnState: 0, learnElapsedSeconds: 12.4, learnConfidence: 3,
};

const SHOTS = [
    { name: 'mode-peak', mode: 0, learnState: 0 },
    { name: 'mode-rms', mode: 1, learnState: 0 },
    { name: 'mode-vu', mode: 2, learnState: 0 },
    { name: 'mode-lufs', mode: 3, learnState: 0 },
    { name: 'learn-panel', mode: 2, learnState: 2 },
];
const MODE_CLASSES = ['mode-dbfs', 'mode-dbfs', 'mode-vu', 'mode-lufs'];

/** Draws the record once with the page's own updateMeters and stops the pushes reaching it. */
function drawOnly(page, record) {
    return page.evaluate(`(() => {
        window.shotDraw ??= window.updateMeters;
        window.updateMeters = () => {};
        window.shotDraw(${JSON.stringify(record)});
        return true;
    })()`);
}

/** The editor's rectangle of a screenshot, as bytes, to see when the picture stops changing. */
async function editorPicture(file, bounds) {
    return regionPixels(await screenshot(file), bounds);
}

/** Waits until the page has no transition running and two screenshots in a row agree. */
async function settledPicture(session, file, bounds) {
    await session.page.waitFor('document.getAnimations().length', (count) => count === 0, SETTLE_TIMEOUT_MS);
    const deadline = Date.now() + SETTLE_TIMEOUT_MS;
    let previous = await editorPicture(file, bounds);
    for (;;) {
        const current = await editorPicture(file, bounds);
        if (current.equals(previous))
            return;
        if (Date.now() > deadline)
            throw new Error(`the picture of ${file} kept changing`);
        previous = current;
    }
}

mkdirSync(folder, { recursive: true });
const session = await EditorSession.start();
try {
    await session.openEditor();
    await moveTo(1279, 799); // the screen's corner: nothing on the page is hovered
    const bounds = await session.host.openEditor();
    for (const { name, mode, learnState } of SHOTS) {
        await session.host.setParameter('Meter Mode', mode / 3);
        await session.page.waitFor(`document.querySelector('.meter-section').classList.contains('${MODE_CLASSES[mode]}')`,
            (shown) => shown === true, SETTLE_TIMEOUT_MS);
        await drawOnly(session.page, { ...RECORD, learnState });
        const screen = join(folder, `${name}-screen.png`);
        await settledPicture(session, screen, bounds);
        rmSync(screen);
        await screenshot(join(folder, `${name}.png`), bounds);
        console.log(join(folder, `${name}.png`));
    }
} finally {
    await session.stop();
}
