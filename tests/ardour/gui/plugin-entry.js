// Where the plug-in entries sit in the mixer strips' processor boxes, found in a screenshot: Ardour's
// default theme fills a plug-in entry before the fader with a dark red that nothing else in the
// mixer shows over a wide run of pixels.
import { regionPixels } from '../../e2e/support/screen.js';

const MIN_RUN_PIXELS = 40;
const ENTRY_HEIGHT_PIXELS = { min: 10, max: 30 };

function isEntryRed(red, green, blue) {
    return red >= 80 && red <= 130 && green >= 30 && green <= 65 && blue >= 30 && blue <= 65
        && red - green > 35 && Math.abs(green - blue) < 8;
}

/** The runs of entry red in one pixel row at least the minimum long, as {start, end}. */
function entryRuns(pixels, rowStart, width) {
    const runs = [];
    let runStart = 0;
    for (let x = 0; x <= width; ++x) {
        const at = rowStart + x * 3;
        if (x < width && isEntryRed(pixels[at], pixels[at + 1], pixels[at + 2]))
            continue;
        if (x - runStart >= MIN_RUN_PIXELS)
            runs.push({ start: runStart, end: x });
        runStart = x + 1;
    }
    return runs;
}

const overlaps = (run, entry) => run.start < entry.right && entry.left < run.end;

/** The centres of the plug-in entries on the screen, left to right and then top to bottom, as {x, y}. */
export async function pluginEntryCentres(screenshotFile, screen) {
    const pixels = await regionPixels(screenshotFile, { x: 0, y: 0, ...screen });
    const entries = [];
    let open = []; // the entries that reached the row above
    for (let y = 0; y < screen.height; ++y) {
        open = entryRuns(pixels, y * screen.width * 3, screen.width).map((run) => {
            const entry = open.find((candidate) => overlaps(run, candidate));
            if (entry === undefined) {
                const started = { top: y, bottom: y, left: run.start, right: run.end };
                entries.push(started);
                return started;
            }
            return Object.assign(entry, { bottom: y, left: Math.min(entry.left, run.start), right: Math.max(entry.right, run.end) });
        });
    }
    return entries.filter((entry) => entry.bottom - entry.top + 1 >= ENTRY_HEIGHT_PIXELS.min
        && entry.bottom - entry.top + 1 <= ENTRY_HEIGHT_PIXELS.max)
        .map((entry) => ({ x: (entry.left + entry.right) / 2, y: (entry.top + entry.bottom) / 2 }))
        .sort((first, second) => first.x - second.x || first.y - second.y);
}
