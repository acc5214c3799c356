// Opens the real page with the real bridge library and the test backend of
// bridge-backend.js, and gives the tests short ways to talk to both.
import { installBridgeBackend, PARAMETER_DEFAULTS } from './bridge-backend.js';

export const LOADED_MESSAGE = 'Levrin v1.9.0 UI loaded';

/** The MeterUpdate record the editor pushes, at its reset values, with `overrides`. */
export function meterRecord(overrides = {}) {
    return {
        inputPeakL: 0, inputPeakR: 0, inputRmsL: 0, inputRmsR: 0,
        outputPeakL: 0, outputPeakR: 0, outputRmsL: 0, outputRmsR: 0,
        vuLevelL: 0, vuLevelR: 0, vuLevelOutL: 0, vuLevelOutR: 0,
        momentaryLufsIn: -100, momentaryLufsOut: -100,
        momentaryLUFS: -100, shortTermLUFS: -100, integratedLUFS: -100, samplePeakDBFS: -100,
        learnState: 0, learnElapsedSeconds: 0, learnConfidence: 0,
        ...overrides,
    };
}

/** The linear amplitude of a level in dB. */
export function amplitude(db) {
    return 10 ** (db / 20);
}

/** Waits until every answer the backend has scheduled has reached the page. */
export async function settle(page) {
    await page.waitForFunction(() => window.__bridgeBackend.pendingDeliveries === 0, null, { polling: 10 });
}

/**
 * A fresh page for test `t` with the backend installed before any page
 * script (`backend`: see installBridgeBackend), loaded and settled.
 * `beforeLoad(page)` runs after the backend is installed, before navigation.
 */
export async function openController(fixture, t, backend = {}, { beforeLoad = async () => {} } = {}) {
    const opened = await fixture.newPage(t, {
        beforeNavigate: async (page) => {
            await page.addInitScript(installBridgeBackend, { defaults: PARAMETER_DEFAULTS, ...backend });
            await beforeLoad(page);
        },
    });
    await settle(opened.page);
    return opened;
}

/** How many messages the page has posted so far; pass it to `postsSince`. */
export function postCount(page) {
    return page.evaluate(() => window.__bridgeBackend.posted.length);
}

/** The messages the page posted after `mark`, optionally only those of one event id. */
export async function postsSince(page, mark, eventId) {
    const posts = await page.evaluate((from) => window.__bridgeBackend.posted.slice(from), mark);
    return eventId === undefined ? posts : posts.filter((post) => post.eventId === eventId);
}

/** A parameter change from the host side, delivered to the page. */
export async function setParameter(page, name, value, options) {
    await page.evaluate(([n, v, o]) => window.__bridgeBackend.setParameter(n, v, o), [name, value, options]);
    await settle(page);
}

export function parameterValue(page, name) {
    return page.evaluate((n) => window.__bridgeBackend.values[n], name);
}

/** One meter push, as the editor's timer sends it. */
export function pushMeters(page, overrides) {
    return page.evaluate((record) => {
        if (typeof updateMeters === 'function') updateMeters(record);
    }, meterRecord(overrides));
}

export function textOf(page, selector) {
    return page.locator(selector).textContent();
}

export function classesOf(page, selector) {
    return page.locator(selector).evaluate((element) => Array.from(element.classList));
}
