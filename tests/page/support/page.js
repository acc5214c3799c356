// One fresh, isolated page per test, sized like the plug-in's window.
import { launchBrowser } from './browser.js';
import { startStaticServer } from './server.js';

export const PAGE_WIDTH_PX = 380;
export const PAGE_HEIGHT_PX = 500;

/**
 * Opens a new browser context and page, collects console messages and page
 * errors, runs `beforeNavigate(page)` (install routes, init scripts or bridge
 * fakes there), then loads `url` unless `navigate` is false. The context is
 * closed after the test `t`.
 */
export async function openPage(t, browser, url, {
    javaScriptEnabled = true,
    beforeNavigate = async () => {},
    navigate = true,
    waitUntil = 'load',
} = {}) {
    const context = await browser.newContext({
        viewport: { width: PAGE_WIDTH_PX, height: PAGE_HEIGHT_PX },
        deviceScaleFactor: 1,
        javaScriptEnabled,
    });
    t.after(() => context.close());

    const page = await context.newPage();
    const consoleMessages = [];
    const pageErrors = [];
    page.on('console', (message) => consoleMessages.push({ type: message.type(), text: message.text() }));
    page.on('pageerror', (error) => pageErrors.push(error));

    await beforeNavigate(page);
    if (navigate) await page.goto(url, { waitUntil });
    return { page, context, consoleMessages, pageErrors };
}

/**
 * Starts one server and one browser for a test file. Call in `before`, close
 * in `after`; `newPage(t, options)` calls `openPage` with the server's root.
 */
export async function startPageFixture({ routes } = {}) {
    const server = await startStaticServer({ routes });
    const { browser, close: closeBrowser } = await launchBrowser();
    return {
        server,
        browser,
        url: server.url,
        newPage: (t, options) => openPage(t, browser, server.url, options),
        close: async () => {
            await closeBrowser();
            await server.close();
        },
    };
}
