// Launches Debian's own chromium through playwright-core; tests never
// download a browser.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

export const CHROMIUM_PATH = '/usr/bin/chromium';

export const CHROMIUM_ARGS = [
    '--headless',
    '--no-sandbox',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
];

/**
 * Starts chromium with a fresh profile folder, removed again by `close`.
 * playwright only accepts a chosen profile folder through a persistent
 * context; tests still get isolated contexts from `browser.newContext`.
 */
export async function launchBrowser() {
    const userDataDir = await mkdtemp(join(tmpdir(), 'levrin-chromium-'));
    const persistentContext = await chromium.launchPersistentContext(userDataDir, {
        executablePath: CHROMIUM_PATH,
        headless: true,
        args: CHROMIUM_ARGS,
    });
    return {
        browser: persistentContext.browser(),
        close: async () => {
            await persistentContext.close();
            await rm(userDataDir, { recursive: true, force: true });
        },
    };
}
