// Windows on the X screen as a user meets them: found by their titles, waited for with xdotool,
// their places read with xwininfo and xprop, keys typed into them after activating them.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

import { until } from '../../e2e/support/poll.js';

const run = promisify(execFile);
// Openbox's close button, counted from the frame's right edge; its centre is half the title bar down.
const CLOSE_BUTTON_INSET_PIXELS = 11;
// How long the window manager may take to move or activate a window: generous, as every suite runs
// at once on a loaded machine, where Ardour's interface thread may be busy for seconds.
const WINDOW_MANAGER_TIMEOUT_MS = 60000;

/** The ids of the mapped windows whose title matches the pattern (an extended regular expression). */
export async function visibleWindows(titlePattern) {
    try {
        const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', titlePattern]);
        return stdout.split('\n').filter((id) => id !== '');
    } catch {
        return []; // xdotool exits with 1 when nothing matches
    }
}

/** Waits until a window with a matching title is mapped; resolves with its id. xdotool gives up
    when a window goes away while it reads its title, which WebKit's short-lived windows do: then
    it is asked again. */
export async function waitForWindow(titlePattern, timeoutMs) {
    const deadline = Date.now() + timeoutMs;
    while (Date.now() < deadline) {
        try {
            const { stdout } = await run('xdotool', ['search', '--sync', '--onlyvisible', '--name', titlePattern],
                { timeout: deadline - Date.now() });
            return stdout.split('\n')[0];
        } catch (error) {
            if (error.killed)
                break;
        }
    }
    throw new Error(`no window titled /${titlePattern}/ appeared within ${timeoutMs / 1000} s`);
}

export function waitForNoWindow(titlePattern, timeoutMs) {
    return until(`no window titled /${titlePattern}/`,
        async () => (await visibleWindows(titlePattern)).length === 0, timeoutMs);
}

/** The mapped dialogs of a program's windows that have no title, as ids. */
export async function untitledWindows(windowClass) {
    try {
        const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--class', windowClass]);
        const ids = stdout.split('\n').filter((id) => id !== '');
        const titles = await Promise.all(ids.map((id) => run('xdotool', ['getwindowname', id])));
        return ids.filter((_, index) => titles[index].stdout.trim() === '');
    } catch {
        return [];
    }
}

/** A window's box {x, y, width, height} on the screen, without the window manager's frame. */
export async function windowBox(id) {
    const { stdout } = await run('xwininfo', ['-id', id]);
    const field = (name) => Number(new RegExp(`${name}:\\s+(-?\\d+)`).exec(stdout)[1]);
    return {
        x: field('Absolute upper-left X'), y: field('Absolute upper-left Y'),
        width: field('Width'), height: field('Height'),
    };
}

/** The centre of the close button in the title bar that the window manager drew around the window. */
export async function closeButtonCentre(id) {
    const box = await windowBox(id);
    const { stdout } = await run('xprop', ['-id', id, '_NET_FRAME_EXTENTS']);
    const [, right, top] = /=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)/.exec(stdout).slice(1).map(Number);
    return { x: box.x + box.width + right - CLOSE_BUTTON_INSET_PIXELS, y: box.y - top / 2 };
}

/** Moves the window's top left corner to (x, y), as its title bar dragged there would. */
export async function moveWindow(id, x, y) {
    await run('xdotool', ['windowmove', '--sync', id, String(Math.round(x)), String(Math.round(y))],
        { timeout: WINDOW_MANAGER_TIMEOUT_MS });
}

/** Activates the window and raises it, as a click on it would. */
export async function activateWindow(id) {
    await run('xdotool', ['windowactivate', '--sync', id], { timeout: WINDOW_MANAGER_TIMEOUT_MS });
}

/** Activates the window and types the keys into it. */
export async function pressKeysIn(id, ...keys) {
    await activateWindow(id);
    await run('xdotool', ['key', '--clearmodifiers', '--delay', '100', ...keys]);
}

export async function doubleClick(x, y) {
    await run('xdotool', ['mousemove', '--sync', String(Math.round(x)), String(Math.round(y)),
        'click', '--repeat', '2', '--delay', '80', '1']);
}

export async function screenSize() {
    const { stdout } = await run('xdotool', ['getdisplaygeometry']);
    const [width, height] = stdout.trim().split(' ').map(Number);
    return { width, height };
}
