// Where the plug-in's entry sits in the mixer strip's processor box, found in a screenshot: Ardour's
// default theme fills a plug-in entry before the fader with a dark red that nothing else in the
// mixer of a one-track session shows over a wide run of pixels.
import { regionPixels } from '../../e2e/support/screen.js';

const MIN_RUN_PIXELS = 40;
const ENTRY_HEIGHT_PIXELS = { min: 10, max: 30 };

function isEntryRed(red, green, blue) {
    return red >= 80 && red <= 130 && green >= 30 && green <= 65 && blue >= 30 && blue <= 65
        && red - green > 35 && Math.abs(green - blue) < 8;
}

/** The longest run of entry red in one pixel row, as {start, end}, or null below the minimum. */
function longestRun(pixels, rowStart, width) {
    let best = null;
    let runStart = 0;
    for (let x = 0; x <= width; ++x) {
        const at = rowStart + x * 3;
        if (x < width && isEntryRed(pixels[at], pixels[at + 1], pixels[at + 2]))
            continue;
        if (x - runStart >= MIN_RUN_PIXELS && (best === null || x - runStart > best.end - best.start))
            best = { start: runStart, end: x };
        runStart = x + 1;
    }
    return best;
}

/** The centre of the one plug-in entry on the screen, or null when there is not exactly one. */
export async function pluginEntryCentre(screenshotFile, screen) {
    const pixels = await regionPixels(screenshotFile, { x: 0, y: 0, ...screen });
    const entries = [];
    let current = null;
    for (let y = 0; y < screen.height; ++y) {
        const run = longestRun(pixels, y * screen.width * 3, screen.width);
        if (run === null)
            current = null;
        else if (current === null)
            entries.push(current = { top: y, bottom: y, left: run.start, right: run.end });
        else
            Object.assign(current, { bottom: y, left: Math.min(current.left, run.start), right: Math.max(current.right, run.end) });
    }
    const sized = entries.filter((entry) => entry.bottom - entry.top + 1 >= ENTRY_HEIGHT_PIXELS.min
        && entry.bottom - entry.top + 1 <= ENTRY_HEIGHT_PIXELS.max);
    if (sized.length !== 1)
        return null;
    const [entry] = sized;
    return { x: (entry.left + entry.right) / 2, y: (entry.top + entry.bottom) / 2 };
}
