import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startPageFixture } from '../support/page.js';
import { LOADED_MESSAGE, openController } from './controller-page.js';

let fixture;
before(async () => { fixture = await startPageFixture(); });
after(() => fixture.close());

test('start-up logs the tooltip set-up before the loaded line, with no warning or error', async (t) => {
    const { consoleMessages, pageErrors } = await openController(fixture, t);

    const texts = consoleMessages.map((message) => message.text);
    const tooltipsLine = texts.indexOf('[v1.3.0] Tooltips initialized');
    const loadedLine = texts.indexOf(LOADED_MESSAGE);
    assert.ok(tooltipsLine >= 0, 'tooltip set-up logged');
    assert.ok(loadedLine > tooltipsLine, 'loaded line after the tooltip line');
    // Network failures (a missing image) are the resources' concern, not the script's.
    const scriptComplaints = consoleMessages.filter((message) =>
        (message.type === 'warning' || message.type === 'error') && !message.text.startsWith('Failed to load resource'));
    assert.deepEqual(scriptComplaints, []);
    assert.deepEqual(pageErrors, []);
});

test('a right click anywhere on the page opens no context menu', async (t) => {
    const { page } = await openController(fixture, t);
    await page.evaluate(() => {
        window.__contextMenuCancelled = [];
        window.addEventListener('contextmenu', (event) => window.__contextMenuCancelled.push(event.defaultPrevented));
    });

    for (const selector of ['.title', '#gain-knob', '#learn-btn', '#input-meter-l-container', '.utility-row']) {
        await page.click(selector, { button: 'right' });
    }
    assert.deepEqual(await page.evaluate(() => window.__contextMenuCancelled), [true, true, true, true, true]);
});

test('loading asks for the stored language once and calls no other native function', async (t) => {
    const { page } = await openController(fixture, t);
    const invokes = await page.evaluate(() => window.__bridgeBackend.posted
        .filter((post) => post.eventId === '__juce__invoke')
        .map((post) => [post.payload.name, post.payload.params]));
    assert.deepEqual(invokes, [['getUiLanguage', []]]);
});
