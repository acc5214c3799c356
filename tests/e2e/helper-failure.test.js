// The editor in the project's host while its WebKit helper fails as other processes fail: killed,
// stopped, losing its page's process, or exiting as soon as it starts; and started by a host that
// has emptied its environment. The host must go on answering, the page must come back by itself
// with the current values, and closing, reopening and quitting must stay clean. Audio plays in
// real time throughout.
import assert from 'node:assert/strict';
import { chmodSync, cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { artifactsDir } from '../page/support/artifacts.js';
import { EditorSession, gainOffsetRange, toNormalised } from './support/editor-session.js';
import { hasEnded, zombiesOf } from './support/processes.js';
import { click, regionPixels, screenshot } from './support/screen.js';
import { pollUntil, until } from './support/poll.js';

const ENDED_LOG = 'Levrin: the browser helper ended: ';
const CONDITION_TIMEOUT_MS = 60000;      // generous: CI runs every suite at once on a loaded machine
const STOP_SECONDS = 10;
const SHORT_STOP_MS = 2000;
const COMMAND_ANSWER_BOUND_MS = 2000;    // a host blocked on the helper would not answer for seconds
const HANG_TIMEOUT_MS = 5000;            // a helper that reads nothing for this long is killed
const RESTARTS_PER_MINUTE = 3;
const COLLECT_TIMEOUT_MS = 10000;        // the host's reaper looks every 20 ms, when it gets the processor

const shots = artifactsDir();
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const endedLines = (session) => session.host.log.split('\n').filter((line) => line.startsWith(ENDED_LOG));

/** Waits for a helper other than `oldPid` and its page with the gain offset shown as `shown`;
    resolves with the new helper's pid and the milliseconds it took. */
async function pageBackAfter(session, oldPid, shown, startedAt) {
    const newPid = await until('a new helper', () => session.helperPid(oldPid), CONDITION_TIMEOUT_MS);
    await session.connectToPage();
    await session.waitForText('gain-value', shown, CONDITION_TIMEOUT_MS);
    return { newPid, elapsedMs: Date.now() - startedAt };
}

/** The editor's place and how many bytes of its picture on the screen are not black. */
async function editorPixels(session, shot) {
    // Asked afresh: the window manager may move the window after it opened.
    const editor = await session.host.openEditor();
    const pixels = await regionPixels(await screenshot(shot), editor);
    return { editor, bytes: pixels.length, notBlack: pixels.filter((byte) => byte !== 0).length };
}

/** A host per group of tests, which must end with exit code 0 and leave no zombie. */
function hostedEditor(bundle) {
    const context = {};
    before(async () => { context.session = await EditorSession.start(bundle?.()); });
    after(async () => {
        const { session } = context;
        // The host collects an ended child from a timer, moments after it ends. The host is
        // stopped whatever is found, or it would keep the test run alive.
        const zombies = await pollUntil(() => zombiesOf(session.host.pid), (found) => found.length === 0,
            COLLECT_TIMEOUT_MS, 'uncollected children of the host').catch(() => zombiesOf(session.host.pid));
        const ended = await session.stop();
        assert.deepEqual(zombies, [], 'uncollected children of the host');
        assert.deepEqual(ended, { code: 0, signal: null }, session.host.log);
    });
    return context;
}

describe('the helper killed while the editor is open', () => {
    const context = hostedEditor();

    test('the page comes back by itself; click, close, reopen and quit stay clean', async () => {
        const { session } = context;
        await session.openEditor();
        const centre = await session.screenCentre('gain-value');
        const killed = session.helperPid();
        const startedAt = Date.now();
        process.kill(killed, 'SIGKILL');
        // A user clicks at once, while the view may still hold the dead helper's window.
        await click(centre.x, centre.y);

        // Changed while no page is there: the new page must show it.
        await session.host.setParameter('Gain Offset', toNormalised(gainOffsetRange, 3.5));
        const { newPid, elapsedMs } = await pageBackAfter(session, killed, '+3.5', startedAt);
        console.log(`page back ${elapsedMs} ms after the kill, new helper ${newPid}`);
        await screenshot(join(shots, 'helper-killed-page-back.png'));

        assert.ok(hasEnded(killed));
        assert.deepEqual(zombiesOf(session.host.pid), []);
        assert.deepEqual(endedLines(session), [`${ENDED_LOG}signal 9`]);

        await click(centre.x, centre.y);
        await session.closeEditor();
        await session.openEditor();
        await session.waitForText('gain-value', '+3.5');
        await session.closeEditor();
        assert.equal(endedLines(session).length, 1, session.host.log);
    });
});

describe('the helper killed again and again in a host that hides its editor windows', () => {
    const context = hostedEditor();

    test('past the restart budget, the page comes back once the host maps the window again', async () => {
        const { session } = context;
        await session.host.setParameter('Gain Offset', toNormalised(gainOffsetRange, 1.5));
        await session.openEditor();
        let killed = session.helperPid();
        for (let restart = 1; restart <= RESTARTS_PER_MINUTE; ++restart) {
            process.kill(killed, 'SIGKILL');
            ({ newPid: killed } = await pageBackAfter(session, killed, '+1.5', Date.now()));
        }
        process.kill(killed, 'SIGKILL');
        await until('the last end to be logged', () => endedLines(session).length === RESTARTS_PER_MINUTE + 1,
            CONDITION_TIMEOUT_MS);
        // A restart would have started with the end's handling, before the line reached us.
        assert.equal(session.helperPid(killed), undefined, 'the restart budget was not spent');

        // As Ardour closes a plug-in window and opens it again: unmapped and mapped, the editor
        // never told. The page comes back with what changed meanwhile.
        await session.host.setParameter('Gain Offset', toNormalised(gainOffsetRange, 2.5));
        await session.host.hideEditor();
        await session.host.showEditor();
        const { newPid, elapsedMs } = await pageBackAfter(session, killed, '+2.5', Date.now());
        console.log(`page back ${elapsedMs} ms after the window was shown again, new helper ${newPid}`);
        assert.equal(endedLines(session).length, RESTARTS_PER_MINUTE + 1, session.host.log);
        await session.closeEditor();
    });
});

describe('the helper stopped while the editor is open', () => {
    const context = hostedEditor();

    test(`for ${STOP_SECONDS} s: the host keeps answering, the helper is taken as hung and replaced`, async () => {
        const { session } = context;
        await session.openEditor();
        const stopped = session.helperPid();
        process.kill(stopped, 'SIGSTOP');
        const stoppedAt = Date.now();

        let slowestMs = 0;
        let endedAfterMs = null;
        while (Date.now() - stoppedAt < STOP_SECONDS * 1000) {
            const askedAt = Date.now();
            await session.host.parameter('Gain Offset');
            slowestMs = Math.max(slowestMs, Date.now() - askedAt);
            if (endedAfterMs === null && hasEnded(stopped)) endedAfterMs = Date.now() - stoppedAt;
        }
        console.log(`slowest host answer while the helper was stopped: ${slowestMs} ms`);
        assert.ok(slowestMs < COMMAND_ANSWER_BOUND_MS, `${slowestMs} ms`);

        await until('the stopped helper to be ended', () => hasEnded(stopped), CONDITION_TIMEOUT_MS);
        endedAfterMs ??= Date.now() - stoppedAt;
        console.log(`the stopped helper ended ${endedAfterMs} ms after the stop`);
        // Killed as hung only once it has read nothing for the whole timeout, never sooner.
        assert.ok(endedAfterMs >= HANG_TIMEOUT_MS, `ended ${endedAfterMs} ms after the stop`);
        assert.equal(endedLines(session).length, 1, session.host.log);
        assert.match(endedLines(session)[0], /signal 9/);

        await session.host.setParameter('Gain Offset', toNormalised(gainOffsetRange, -6));
        await pageBackAfter(session, stopped, '-6.0', Date.now());
        await session.closeEditor();
        await session.openEditor();
        await session.waitForText('gain-value', '-6.0');
        await session.closeEditor();
    });

    test('for 2 s, then continued: the same page resumes with the current values', async () => {
        const { session } = context;
        await session.openEditor();
        const helper = session.helperPid();
        const linesBefore = endedLines(session).length;

        process.kill(helper, 'SIGSTOP');
        await session.host.setParameter('Gain Offset', toNormalised(gainOffsetRange, 12));
        await pause(SHORT_STOP_MS); // the length of the stop is what is tested
        process.kill(helper, 'SIGCONT');

        await session.waitForText('gain-value', '+12.0', CONDITION_TIMEOUT_MS);
        const peak = await session.page.evaluate("document.getElementById('input-db-peak').textContent");
        await session.page.waitFor("document.getElementById('input-db-peak').textContent",
            (text) => text !== peak, CONDITION_TIMEOUT_MS);
        assert.equal(session.helperPid(), helper);
        assert.equal(endedLines(session).length, linesBefore, session.host.log);
        await session.closeEditor();
    });
});

describe("the page's web process killed", () => {
    const context = hostedEditor();

    test('the helper reloads the page, which shows the current values', async () => {
        const { session } = context;
        await session.openEditor();
        const helper = session.helperPid();
        const webProcess = session.pageProcesses().find((process) => /^WebKitWebProces/.test(process.name));
        assert.ok(webProcess, JSON.stringify(session.pageProcesses()));

        process.kill(webProcess.pid, 'SIGKILL');
        await session.host.setParameter('Gain Offset', toNormalised(gainOffsetRange, -1.5));
        await until('a new web process', () => session.pageProcesses().some(
            (process) => /^WebKitWebProces/.test(process.name) && process.pid !== webProcess.pid),
            CONDITION_TIMEOUT_MS);
        await session.connectToPage();
        await session.waitForText('gain-value', '-1.5');
        assert.equal(session.helperPid(), helper);
        await session.closeEditor();
    });
});

describe('a helper that exits as soon as it starts', () => {
    let bundleCopy;
    const context = hostedEditor(() => {
        bundleCopy = join(mkdtempSync(join(tmpdir(), 'levrin-broken-helper-')), 'Levrin.vst3');
        cpSync(process.env.LEVRIN_BUNDLE, bundleCopy, { recursive: true });
        const helper = join(bundleCopy, 'Contents', 'x86_64-linux', 'LevrinWebHelper');
        rmSync(helper);
        writeFileSync(helper, '#!/bin/sh\nexit 7\n');
        chmodSync(helper, 0o755);
        return bundleCopy;
    });
    after(() => rmSync(bundleCopy, { recursive: true, force: true }));

    test('leaves the host unaffected, the editor black, and logs its end once', async () => {
        const { session } = context;
        await session.host.openEditor();
        await until('the end to be logged', () => endedLines(session).length > 0, CONDITION_TIMEOUT_MS);
        const shot = join(shots, 'helper-exits-at-start.png');
        await pollUntil(() => editorPixels(session, shot),
            ({ bytes, notBlack }) => bytes > 0 && notBlack === 0, CONDITION_TIMEOUT_MS, 'the editor painted all black');
        const set = await session.host.setParameter('Gain Offset', toNormalised(gainOffsetRange, 2));
        assert.ok(Math.abs(set.value - toNormalised(gainOffsetRange, 2)) < 1e-6, JSON.stringify(set));
        assert.deepEqual(endedLines(session), [`${ENDED_LOG}exit status 7`]);
        await session.host.closeEditor();
    });
});

describe('a host that empties its environment before the editor opens', () => {
    const context = hostedEditor();

    test('lives, and the helper still finds the display: the page shows', async () => {
        const { session } = context;
        await session.host.clearEnvironment();
        await session.host.openEditor();
        const shot = join(shots, 'emptied-environment.png');
        await pollUntil(() => editorPixels(session, shot),
            ({ bytes, notBlack }) => bytes > 0 && notBlack > bytes / 2, CONDITION_TIMEOUT_MS, 'the page drawn in the editor');
        const set = await session.host.setParameter('Gain Offset', toNormalised(gainOffsetRange, -3));
        assert.ok(Math.abs(set.value - toNormalised(gainOffsetRange, -3)) < 1e-6, JSON.stringify(set));
        assert.deepEqual(endedLines(session), []);
        await session.host.closeEditor();
    });
});
