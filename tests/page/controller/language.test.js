import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startPageFixture } from '../support/page.js';
import { I18N, LABELS, TIP_BINDINGS } from '../../../Source/ui/public/js/i18n.js';
import { openController, postCount, postsSince, pushMeters, settle, textOf } from './controller-page.js';

let fixture;
before(async () => { fixture = await startPageFixture(); });
after(() => fixture.close());

/** Everything the language step paints, as the page shows it now. */
function readPainted(page) {
    return page.evaluate((bindings) => ({
        lang: document.documentElement.lang,
        select: document.getElementById('lang-select').value,
        texts: Array.from(document.querySelectorAll('[data-i18n]'), (element) =>
            [element.dataset.i18n, element.textContent, element.dataset.label]),
        ariaLabels: Array.from(document.querySelectorAll('[data-i18n-aria]'), (element) =>
            [element.dataset.i18nAria, element.getAttribute('aria-label')]),
        tips: bindings.map(([selector, key]) => {
            const anchor = document.querySelector(selector);
            return [key, anchor.dataset.tipTitle, anchor.dataset.tip];
        }),
    }), TIP_BINDINGS);
}

/** As a user does it: through the settings popover. */
async function chooseLanguage(page, lang) {
    if (await page.locator('#settings-popover').isHidden()) await page.click('#gear-btn');
    await page.selectOption('#lang-select', lang);
}

function assertPainted(painted, lang) {
    assert.equal(painted.lang, lang);
    assert.equal(painted.select, lang);
    assert.ok(painted.texts.length >= 31);
    for (const [key, text, label] of painted.texts) {
        assert.equal(text, LABELS[key][lang].t, `${key} in ${lang}`);
        assert.equal(label, text, `data-label of ${key}`);
    }
    assert.equal(painted.ariaLabels.length, 4);
    for (const [key, ariaLabel] of painted.ariaLabels) assert.equal(ariaLabel, LABELS[key][lang].t, `${key} in ${lang}`);
    assert.equal(painted.tips.length, 27);
    for (const [key, title, body] of painted.tips) assert.deepEqual([title, body], [I18N[key][lang].t, I18N[key][lang].b], `tip ${key} in ${lang}`);
}

describe('language', () => {
    for (const stored of ['fr', 'zh-Hans']) {
        test(`the stored language ${stored} is painted once getUiLanguage answers, English until then`, async (t) => {
            const { page } = await openController(fixture, t, { language: stored, deferredFunctions: ['getUiLanguage'] });
            assertPainted(await readPainted(page), 'en');

            await page.evaluate(() => window.__bridgeBackend.answerDeferredCalls());
            await settle(page);
            assertPainted(await readPainted(page), stored);
        });
    }

    for (const stored of ['de', 'FR', 'zh-hans', 'fr ', '']) {
        test(`a stored code ${JSON.stringify(stored)} paints English`, async (t) => {
            const { page } = await openController(fixture, t, { language: stored });
            assertPainted(await readPainted(page), 'en');
        });
    }

    test('choosing a language repaints every keyed text, the script-set faces included, and stores the code', async (t) => {
        const { page } = await openController(fixture, t);
        await pushMeters(page, { learnState: 1, learnConfidence: 2 });
        await page.evaluate(() => document.getElementById('tips-toggle').click());

        for (const lang of ['fr', 'zh-Hans', 'en']) {
            const mark = await postCount(page);
            await chooseLanguage(page, lang);
            await settle(page);

            assertPainted(await readPainted(page), lang);
            assert.equal(await textOf(page, '#learn-btn'), LABELS['ui.learning'][lang].t);
            assert.equal(await textOf(page, '#learn-confidence'), LABELS['ui.confMed'][lang].t);
            assert.equal(await textOf(page, '#tips-toggle'), LABELS['ui.on'][lang].t);
            const invokes = await postsSince(page, mark, '__juce__invoke');
            assert.deepEqual(invokes.map((post) => [post.payload.name, post.payload.params]), [['setUiLanguage', [lang]]]);
        }
        assert.equal(await page.evaluate(() => window.__bridgeBackend.language), 'en');
    });

    test('the confidence placeholder has no key and stays "--" in every language', async (t) => {
        const { page } = await openController(fixture, t);
        await pushMeters(page, { learnState: 2, learnConfidence: 0 });
        await chooseLanguage(page, 'fr');
        assert.equal(await textOf(page, '#learn-confidence'), '--');
        assert.equal(await textOf(page, '#learn-btn'), LABELS['ui.tooQuiet'].fr.t);
    });

    test('the code sent to setUiLanguage is the normalised one', async (t) => {
        const { page } = await openController(fixture, t, { language: 'fr' });
        const mark = await postCount(page);
        await page.evaluate(() => {
            const select = document.getElementById('lang-select');
            select.value = 'de'; // no such option: the select then has no value
            select.dispatchEvent(new Event('change'));
        });
        const invokes = await postsSince(page, mark, '__juce__invoke');
        assert.deepEqual(invokes.map((post) => post.payload.params), [['en']]);
        assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
    });

    test('the page hooks paint a language and a label without the native bridge', async (t) => {
        const { page } = await openController(fixture, t);
        const mark = await postCount(page);
        await page.evaluate(() => {
            window.__setLanguage('fr');
            window.__setLabel(document.getElementById('learn-btn'), 'ui.done');
        });
        assert.equal(await textOf(page, '#learn-btn'), LABELS['ui.done'].fr.t);
        await page.evaluate(() => {
            document.getElementById('learn-btn').textContent = 'scribbled';
            window.__reapplyI18n();
        });
        assert.equal(await textOf(page, '#learn-btn'), LABELS['ui.done'].fr.t);
        assert.deepEqual(await postsSince(page, mark, '__juce__invoke'), [], 'the hooks store nothing');
    });
});

describe('settings popover', () => {
    const popoverState = (page) => page.evaluate(() => ({
        open: !document.getElementById('settings-popover').hidden,
        expanded: document.getElementById('gear-btn').getAttribute('aria-expanded'),
        focus: document.activeElement?.id || null,
    }));

    async function pressAt(page, selector) {
        const box = await page.locator(selector).boundingBox();
        await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
        await page.mouse.down();
    }

    test('the gear opens and closes it; a press inside keeps it; a press outside closes it at once', async (t) => {
        const { page } = await openController(fixture, t);
        assert.deepEqual(await popoverState(page), { open: false, expanded: 'false', focus: null });

        await page.click('#gear-btn');
        assert.equal((await popoverState(page)).open, true);
        assert.equal((await popoverState(page)).expanded, 'true');

        await page.click('#settings-popover .settings-row:nth-child(2) .settings-label');
        assert.equal((await popoverState(page)).open, true, 'a press inside keeps it open');

        await page.click('#gear-btn');
        assert.deepEqual((await popoverState(page)).open, false);
        assert.equal((await popoverState(page)).expanded, 'false');

        await page.click('#gear-btn');
        await pressAt(page, '.title');
        assert.equal((await popoverState(page)).open, false, 'closed by the press, before the release');
        await page.mouse.up();
    });

    test('Escape closes it and gives the focus to the gear; with it closed Escape does nothing', async (t) => {
        const { page } = await openController(fixture, t);
        await page.click('#gear-btn');
        await page.focus('#lang-select');
        await page.keyboard.press('Escape');
        assert.deepEqual(await popoverState(page), { open: false, expanded: 'false', focus: 'gear-btn' });

        await page.focus('#learn-btn');
        await page.keyboard.press('Escape');
        assert.deepEqual(await popoverState(page), { open: false, expanded: 'false', focus: 'learn-btn' });
    });
});
