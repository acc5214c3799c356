// Several instances of the bundle in one host, each playing audio with its editor open, as on
// the tracks of a session. The plug-in serves the message loop of every instance from the run
// loop the host hands its editors: an editor that goes, alone or with its instance, must leave
// the others served. Hosts hand out run loops in two ways, and the file runs with either: one
// run loop for all the editors, or (LEVRIN_EDITOR_RUN_LOOPS=per-editor) an object of its own for
// each editor, all forwarding to one table keyed by handler, where unregistering a handler
// through any editor's object drops all it registered; with per-editor-one-per-call it drops
// the handler's first registration per call, as the VST3 SDK's example host does. What the
// remaining pages must still do: draw meter pushes with changing values, and pass a click on a
// meter-mode button on to the instance's parameter. Where the host keeps a table, it must hold
// each of the plug-in's descriptors once while an editor is open and none once none is.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { EditorHost } from './support/editor-host.js';
import {
    RESOURCE_MISS, ReadyPages, freeLocalAddress, gainOffsetRange, toNormalised, waitForMeterPushes,
} from './support/editor-session.js';
import { inspectorEnvironment } from './support/page-inspector.js';
import { pollUntil } from './support/poll.js';

const RUN_LOOPS = process.env.LEVRIN_EDITOR_RUN_LOOPS ?? 'shared';
const INSTANCES = 3;
const METER_MODES = 4;
const MOVING_PUSHES = 10;               // about a third of a second of pushes
const CHANGE_TIMEOUT_MS = 10000;        // a loaded machine is slower, never this slow
const PAGE_READY_TIMEOUT_MS = 60000;    // a helper starting on a loaded machine, then its page
const HIDDEN_OBSERVATION_MS = 1000;     // thirty pushes' time: long enough to see them come
const PUSHES_BEFORE_NOTICING = 5;       // a view asks whether it is seen every 100 ms: 4 pushes, 1 on its way

// Every instance shows its own gain offset, by which its page is told from the others.
const gainOffsetDb = (index) => index + 1;
const gainText = (index) => `+${gainOffsetDb(index)}.0`;

/** Loads instances up to INSTANCES, opens every editor and connects to every page. */
async function openEditorsOfSeveralInstances(host) {
    const instances = [host.instance(0)];
    while (instances.length < INSTANCES)
        instances.push(await host.loadInstance());

    // A helper serves its inspector on the address in the host's environment when it starts:
    // each editor gets a fresh one, so that helpers started one per editor do not share it, and
    // the next is set only once the page shows, when its helper has started for good.
    const readyPages = new ReadyPages("document.getElementById('gain-value').textContent");
    const inspectorAddresses = [];
    const pages = [];
    for (const [index, instance] of instances.entries()) {
        const address = await freeLocalAddress();
        const [name, value] = Object.entries(inspectorEnvironment(address))[0];
        await host.setEnvironment(name, value);
        inspectorAddresses.push(address);

        await instance.setParameter('Gain Offset', toNormalised(gainOffsetRange, gainOffsetDb(index)));
        await instance.openEditor();
        pages.push(await readyPages.connect(inspectorAddresses, gainText(index), PAGE_READY_TIMEOUT_MS));
    }
    return { instances, pages };
}

/** Clicks the next meter-mode button on the page and waits until the instance has that mode. */
async function clickNextMeterMode(instance, page) {
    const current = Math.round((await instance.parameter('Meter Mode')).value * (METER_MODES - 1));
    const next = (current + 1) % METER_MODES;
    await page.evaluate(`document.querySelector('#meter-mode-selector [data-index="${next}"]').click()`);
    await pollUntil(() => instance.parameter('Meter Mode'),
        ({ value }) => Math.round(value * (METER_MODES - 1)) === next, CHANGE_TIMEOUT_MS,
        `the meter mode of instance ${instance.index} after a click on mode ${next}`);
}

async function assertStillServed(instance, page) {
    await waitForMeterPushes(page, MOVING_PUSHES, CHANGE_TIMEOUT_MS);
    await clickNextMeterMode(instance, page);
}

const orders = [
    {
        name: 'the first instance destroyed, then the second editor closed',
        steps: [{ instance: 0, remove: (instance) => instance.destroy() },
            { instance: 1, remove: (instance) => instance.closeEditor() }],
    },
    {
        name: 'the last editor closed, then the first instance destroyed',
        steps: [{ instance: 2, remove: (instance) => instance.closeEditor() },
            { instance: 0, remove: (instance) => instance.destroy() }],
    },
    {
        name: 'the second editor closed, the first instance destroyed, then the last editor closed',
        steps: [{ instance: 1, remove: (instance) => instance.closeEditor() },
            { instance: 0, remove: (instance) => instance.destroy() },
            { instance: 2, remove: (instance) => instance.closeEditor() }],
    },
];

/** The plug-in registers its one event handler for each of its descriptors with the run loop of
    the editor it is attached to, and unregisters it as it detaches, which it does whenever an
    editor comes or goes. A registration a detach left behind shows as a descriptor held twice;
    one left behind the last editor names the handler the plug-in deleted with that editor. */
async function assertRunLoopHoldsEachDescriptorOnce(host, editorsOpen) {
    if (RUN_LOOPS === 'shared')
        return;     // the framework's run loop tells nothing of what it holds

    const { registrations, descriptors, abandoned } = await host.runLoopHoldings();
    const held = `with ${editorsOpen} editors open the host's run loop holds ${registrations} `
        + `registrations of ${descriptors} descriptors, and let go of ${abandoned} after the last editor`;
    assert.ok(editorsOpen > 0 ? descriptors > 0 && registrations === descriptors : registrations === 0, held);
    assert.equal(abandoned, 0, held);
}

/** Runs the body with a fresh host whose instances have their editors open; the host must end
    cleanly, and a failure of the body carries how the host ended and its log, which tells of a
    helper it had to end. */
async function withEditorsOfSeveralInstances(body) {
    const host = await EditorHost.start(process.env.LEVRIN_BUNDLE);
    try {
        const { instances, pages } = await openEditorsOfSeveralInstances(host);
        await body(instances, pages, host);
        pages.forEach((page) => page.close());
    } catch (error) {
        const ended = await host.stop();
        error.message += `\nthe host ended with ${JSON.stringify(ended)}; its log:\n${host.log}`;
        throw error;
    }
    const ended = await host.stop();
    assert.deepEqual(ended, { code: 0, signal: null }, host.log);
    assert.ok(!host.log.includes(RESOURCE_MISS), host.log);
}

describe(`${INSTANCES} instances with their editors open while audio plays, run loops: ${RUN_LOOPS}`, () => {
    for (const { name, steps } of orders) {
        const title = `${name}: every other editor keeps its pushes and clicks, no registration is left behind`;
        test(title, () => withEditorsOfSeveralInstances(
            async (instances, pages, host) => {
                for (const [index, instance] of instances.entries())
                    await assertStillServed(instance, pages[index]);

                const open = new Set(instances.keys());
                await assertRunLoopHoldsEachDescriptorOnce(host, open.size);
                for (const step of steps) {
                    pages[step.instance].close();
                    await step.remove(instances[step.instance]);
                    open.delete(step.instance);

                    for (const index of open)
                        await assertStillServed(instances[index], pages[index]);
                    await assertRunLoopHoldsEachDescriptorOnce(host, open.size);
                }
            }));
    }
});

/** Counts the meter pushes the page draws from now on. */
async function countPushesFromNow(page) {
    await waitForMeterPushes(page, 0, CHANGE_TIMEOUT_MS);
}

const pushesDrawn = (page) => page.evaluate('window.e2eMeterRecords');

// Hiding and showing windows attaches no editor and detaches none: the run loops play no part.
describe('editors whose windows the host hides instead of destroying them', {
    skip: RUN_LOOPS !== 'shared' && 'no editor comes or goes',
}, () => {
    test('get no meter pushes while hidden, and values again at once when shown', () => withEditorsOfSeveralInstances(
        async (instances, pages) => {
            for (const page of pages)
                await waitForMeterPushes(page, MOVING_PUSHES, CHANGE_TIMEOUT_MS);

            for (const instance of instances)
                await instance.hideEditor();
            // The pushes sent before a view notices that it is hidden may still be drawn; none after.
            for (const page of pages)
                await countPushesFromNow(page);
            await new Promise((resolve) => setTimeout(resolve, HIDDEN_OBSERVATION_MS));
            for (const page of pages) {
                const drawn = await pushesDrawn(page);
                assert.ok(drawn <= PUSHES_BEFORE_NOTICING, `a hidden page drew ${drawn} pushes`);
            }

            // What changes while hidden reaches the page, which shows it with the next push.
            await instances[0].setParameter('Gain Offset', toNormalised(gainOffsetRange, -12));
            for (const instance of instances)
                await instance.showEditor();
            for (const page of pages)
                await waitForMeterPushes(page, MOVING_PUSHES, CHANGE_TIMEOUT_MS);
            await pages[0].waitFor("document.getElementById('gain-value').textContent",
                (text) => text === '-12.0', CHANGE_TIMEOUT_MS);
        }));
});
