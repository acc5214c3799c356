// The X screen as a user meets it: a real pointer and keyboard through xdotool, and screenshots
// of the whole screen through ImageMagick's import (the embedded page is a foreign window, so only
// the X server's own picture shows it).
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);
const DRAG_STEP_PIXELS = 5;

/** A screenshot of the whole screen, or of the rectangle {x, y, width, height} of it. */
export async function screenshot(file, rect) {
    const crop = rect === undefined ? [] : ['-crop', geometryOf(rect), '+repage'];
    await run('import', ['-window', 'root', ...crop, file]);
    return file;
}

function geometryOf(rect) {
    return `${Math.round(rect.width)}x${Math.round(rect.height)}+${Math.round(rect.x)}+${Math.round(rect.y)}`;
}

/** The raw RGB bytes of a rectangle {x, y, width, height} of a screenshot. */
export async function regionPixels(file, rect) {
    const { stdout } = await run('convert', [file, '-crop', geometryOf(rect), '+repage', '-depth', '8', 'rgb:-'],
        { encoding: 'buffer', maxBuffer: 64 * 1024 * 1024 });
    return stdout;
}

/** The number of bytes that differ between the same rectangle of two screenshots. */
export async function differingBytes(firstFile, secondFile, rect) {
    const [first, second] = await Promise.all([regionPixels(firstFile, rect), regionPixels(secondFile, rect)]);
    let count = Math.abs(first.length - second.length);
    for (let i = 0; i < Math.min(first.length, second.length); ++i)
        if (first[i] !== second[i])
            ++count;
    return count;
}

/** Waits until the process has a window mapped straight on the root window, as a pop-up menu
    is (an embedded window stands deeper); resolves with its id. */
export async function waitForTopLevelWindow(pid, timeoutMs) {
    try {
        const { stdout } = await run('xdotool', ['search', '--sync', '--maxdepth', '1', '--onlyvisible', '--pid', String(pid)],
            { timeout: timeoutMs });
        return stdout.trim();
    } catch (error) {
        throw new Error(`no window of process ${pid} mapped on the root window within ${timeoutMs} ms: ${error.message}`);
    }
}

export async function moveTo(x, y) {
    await run('xdotool', ['mousemove', '--sync', String(Math.round(x)), String(Math.round(y))]);
}

export async function click(x, y) {
    await run('xdotool', ['mousemove', '--sync', String(Math.round(x)), String(Math.round(y)), 'click', '1']);
}

/** Presses the left button at (x, y), moves straight up by `upPixels` in small steps, releases. */
export async function dragUp(x, y, upPixels) {
    const [startX, startY] = [Math.round(x), Math.round(y)];
    await run('xdotool', ['mousemove', '--sync', String(startX), String(startY), 'mousedown', '1']);
    for (let moved = DRAG_STEP_PIXELS; moved <= upPixels; moved += DRAG_STEP_PIXELS)
        await run('xdotool', ['mousemove', '--sync', String(startX), String(startY - moved)]);
    await run('xdotool', ['mouseup', '1']);
}

export async function pressKeys(...keys) {
    await run('xdotool', ['key', '--delay', '100', ...keys]);
}
