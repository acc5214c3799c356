// The translation module as the page loads it: its exports, the invariants of
// its tables, and the tooltip lookup `tr`.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { startPageFixture } from '../support/page.js';
import { PUBLIC_DIR } from '../support/server.js';

const LANGUAGE_CODES = ['en', 'fr', 'zh-Hans'];

const TOOLTIP_KEYS = [
    'settings', 'lang-select', 'tips-toggle', 'input-meter', 'output-meter', 'gain-display',
    'gain-knob', 'trim-knob', 'learn-btn', 'target-knob', 'target-presets', 'measure-mode',
    'meter-mode', 'method-strip', 'info-momentary', 'info-short-term', 'info-integrated',
    'info-sample-peak', 'info-elapsed', 'info-confidence', 'phase-l', 'phase-r', 'swap', 'mono',
    'ms-off', 'ms-enc', 'ms-dec',
];

const LABEL_KEYS = [
    'label.input', 'label.output', 'label.pk', 'label.in', 'label.out', 'label.gainOffset',
    'label.gain', 'label.trim', 'label.target', 'label.presets', 'label.measure', 'label.meter',
    'label.learnAnalysis', 'label.momentary', 'label.shortTerm', 'label.integrated',
    'label.samplePeak', 'label.elapsed', 'label.confidence', 'label.phaseL', 'label.phaseR',
    'label.swap', 'label.mono', 'label.msOff', 'label.msEnc', 'label.msDec', 'ui.learn',
    'ui.learning', 'ui.done', 'ui.tooQuiet', 'ui.confLow', 'ui.confMed', 'ui.confHigh',
    'label.language', 'label.hoverHelp', 'ui.on', 'ui.off', 'aria.settings', 'aria.langSelect',
    'aria.helpToggle',
];

// Faces the controller writes at run time (Learn button, confidence verdict,
// hover-help switch); every other label key is carried by the markup.
const SCRIPT_WRITTEN_KEYS = [
    'ui.learn', 'ui.learning', 'ui.done', 'ui.tooQuiet',
    'ui.confLow', 'ui.confMed', 'ui.confHigh', 'ui.on', 'ui.off',
];

const PLACEHOLDER = /\{[A-Za-z0-9_]+\}/;

let fixture;

before(async () => {
    fixture = await startPageFixture({ routes: { '/js/app.js': 'export {};' } });
});
after(() => fixture.close());

/** A fresh page with a fresh copy of the module; `run` gets the module inside the page. */
async function inPage(t, run, argument) {
    const opened = await fixture.newPage(t);
    const result = await opened.page.evaluate(
        async ([source, arg]) => (0, eval)(source)(await import('/js/i18n.js'), arg),
        [run.toString(), argument],
    );
    return { result, consoleMessages: opened.consoleMessages, page: opened.page };
}

describe('module shape', () => {
    test('exports the six names, the language codes and both tables in order', async (t) => {
        const { result } = await inPage(t, (m) => ({
            exports: Object.keys(m).sort(),
            languages: m.LANGUAGES,
            tooltipKeys: Object.keys(m.I18N),
            labelKeys: Object.keys(m.LABELS),
            bindings: m.TIP_BINDINGS,
            exempt: m.I18N_EXEMPT,
        }));
        assert.deepEqual(result.exports, ['I18N', 'I18N_EXEMPT', 'LABELS', 'LANGUAGES', 'TIP_BINDINGS', 'tr']);
        assert.deepEqual(result.languages, LANGUAGE_CODES);
        assert.deepEqual(result.tooltipKeys, TOOLTIP_KEYS);
        assert.deepEqual(result.labelKeys, LABEL_KEYS);
        assert.equal(result.bindings.length, 27);
        for (const row of result.exempt) {
            assert.ok(row.length === 2 || row.length === 3, `exempt row ${JSON.stringify(row)}`);
            assert.ok(row.every((cell) => typeof cell === 'string' && cell.length > 0));
        }
    });

    test('loading the module touches neither the page nor the console', async (t) => {
        const { result, consoleMessages } = await inPage(t, () => ({
            bodyClasses: document.body.className,
            lang: document.documentElement.lang,
            hooks: ['__setLanguage', '__setLabel', 'updateMeters'].filter((name) => name in window),
        }));
        assert.deepEqual(result, { bodyClasses: '', lang: 'en', hooks: [] });
        assert.deepEqual(consoleMessages, []);
    });

    test('both tables are frozen at their top level; their entries are not', async (t) => {
        const { result } = await inPage(t, (m) => ({
            frozen: [Object.isFrozen(m.I18N), Object.isFrozen(m.LABELS)],
            changes: [
                Reflect.set(m.I18N, 'extra', {}),
                Reflect.set(m.LABELS, 'ui.on', {}),
                Reflect.deleteProperty(m.LABELS, 'ui.off'),
            ],
            stillThere: [m.I18N.extra, m.LABELS['ui.on'].en.t, m.LABELS['ui.off'].en.t],
            entryFrozen: Object.isFrozen(m.I18N.swap),
        }));
        assert.deepEqual(result.frozen, [true, true]);
        assert.deepEqual(result.changes, [false, false, false], 'add, replace and remove all fail');
        assert.deepEqual(result.stillThere, [undefined, 'On', 'Off']);
        assert.equal(result.entryFrozen, false);
    });
});

describe('table invariants', () => {
    test('every entry has a non-empty text in all three languages, with no placeholder', async (t) => {
        const { result } = await inPage(t, (m) => [
            ...Object.entries(m.I18N).flatMap(([key, entry]) => ['en', 'fr', 'zh-Hans'].flatMap((lang) =>
                [[`${key}/${lang}/t`, entry[lang]?.t], [`${key}/${lang}/b`, entry[lang]?.b]])),
            ...Object.entries(m.LABELS).flatMap(([key, entry]) =>
                ['en', 'fr', 'zh-Hans'].map((lang) => [`${key}/${lang}`, entry[lang]?.t])),
        ]);
        assert.equal(result.length, 27 * 6 + 40 * 3);
        for (const [where, text] of result) {
            assert.equal(typeof text, 'string', where);
            assert.ok(text.length > 0, `${where} is empty`);
            assert.doesNotMatch(text, PLACEHOLDER, where);
        }
    });

    test('the tables share no key', async (t) => {
        const { result } = await inPage(t, (m) => Object.keys(m.LABELS).filter((key) => key in m.I18N));
        assert.deepEqual(result, []);
    });

    test('every label key is used by the markup or the controller, and every used key exists', async (t) => {
        const { result: markupKeys, page } = await inPage(t, () => [...new Set(
            [...document.querySelectorAll('[data-i18n], [data-i18n-aria]')]
                .flatMap((el) => [el.dataset.i18n, el.dataset.i18nAria].filter(Boolean)),
        )]);
        const labelKeys = await page.evaluate(async () => Object.keys((await import('/js/i18n.js')).LABELS));
        const used = new Set([...markupKeys, ...SCRIPT_WRITTEN_KEYS]);
        assert.deepEqual(labelKeys.filter((key) => !used.has(key)), [], 'unused label keys');
        assert.deepEqual([...used].filter((key) => !labelKeys.includes(key)), [], 'missing label keys');

        const controller = await readFile(join(PUBLIC_DIR, 'js', 'app.js'), 'utf8').catch(() => null);
        if (controller === null) return;
        const quotedKeys = [...controller.matchAll(/['"]((?:label|ui|aria)\.[A-Za-z]+)['"]/g)].map((m) => m[1]);
        assert.deepEqual(quotedKeys.filter((key) => !labelKeys.includes(key)), [], 'keys the controller names');
    });

    test('each tooltip is bound by exactly one row to one element of the page', async (t) => {
        const { result } = await inPage(t, (m) => m.TIP_BINDINGS.map(([selector, key, ...rest]) =>
            [selector, key, rest.length, document.querySelectorAll(selector).length, key in m.I18N]));
        const boundKeys = result.map(([, key]) => key);
        assert.deepEqual([...boundKeys].sort(), [...TOOLTIP_KEYS].sort());
        for (const [selector, key, extraCells, matches, known] of result) {
            assert.match(selector, /^#[a-z0-9-]+$/, `selector of ${key}`);
            assert.equal(extraCells, 0, `row of ${key} has two cells`);
            assert.equal(matches, 1, `${selector} matches one element`);
            assert.ok(known, `${key} is a tooltip key`);
        }
    });

    // Typographic conventions of the copy; a slip here is a transcription fault.
    test('English is ASCII, French uses no-break spaces, true minus signs and apostrophes', async (t) => {
        const { result } = await inPage(t, (m) => [
            ...Object.entries(m.I18N).flatMap(([key, entry]) => ['en', 'fr'].flatMap((lang) =>
                [[`${key}/${lang}/t`, lang, entry[lang].t], [`${key}/${lang}/b`, lang, entry[lang].b]])),
            ...Object.entries(m.LABELS).flatMap(([key, entry]) =>
                ['en', 'fr'].map((lang) => [`${key}/${lang}`, lang, entry[lang].t])),
        ]);
        for (const [where, lang, text] of result) {
            if (lang === 'en') {
                assert.doesNotMatch(text.replaceAll('\u2014', ''), /[^\x20-\x7e]/, where);
                continue;
            }
            assert.doesNotMatch(text, /[^\u00a0][:;]/, `${where}: colon or semicolon without a no-break space`);
            assert.doesNotMatch(text, /(^|[\s(])-\d/, `${where}: hyphen used as a minus sign`);
            assert.doesNotMatch(text, /'/, `${where}: ASCII apostrophe`);
        }
        const emDashes = result.filter(([, lang, text]) => lang === 'en' && text.includes('\u2014'));
        assert.deepEqual(emDashes.map(([where]) => where), ['ms-dec/en/b']);
    });
});

describe('tr', () => {
    test('returns the stored texts, falling back to English for any other language', async (t) => {
        const cases = [
            ['swap', 'fr', { t: 'PERM', b: 'Permute les canaux gauche et droit' }],
            ['swap', 'zh-Hans', { t: '交换', b: '交换左右声道' }],
            ['swap', 'de', { t: 'SWAP', b: 'Swap left and right channels' }],
            ['swap', 'FR', { t: 'SWAP', b: 'Swap left and right channels' }],
            ['swap', undefined, { t: 'SWAP', b: 'Swap left and right channels' }],
            ['swap', 'toString', { t: 'SWAP', b: 'Swap left and right channels' }],
            ['gain-display', 'fr', { t: 'Décalage de gain', b: 'Décalage de gain principal. Défini par la mesure ou réglé à la main. Plage\u00a0: \u221240 à +40\u00a0dB' }],
        ];
        const { result, consoleMessages } = await inPage(t, (m, rows) =>
            rows.map(([key, lang]) => m.tr(key, lang ?? undefined)), cases.map(([key, lang]) => [key, lang ?? null]));
        assert.deepEqual(result, cases.map(([, , expected]) => expected));
        assert.deepEqual(consoleMessages, [], 'a language fall-back is silent');
    });

    test('an unknown key warns once and gives the key as title with an empty body', async (t) => {
        const { result, consoleMessages } = await inPage(t, (m) =>
            ['no-such-tip', 'toString', 'label.swap'].map((key) => m.tr(key, 'fr')));
        assert.deepEqual(result, [
            { t: 'no-such-tip', b: '' }, { t: 'toString', b: '' }, { t: 'label.swap', b: '' },
        ]);
        assert.deepEqual(consoleMessages, [
            { type: 'warning', text: 'i18n: missing key no-such-tip' },
            { type: 'warning', text: 'i18n: missing key toString' },
            { type: 'warning', text: 'i18n: missing key label.swap' },
        ]);
    });

    test('substitutes placeholders named by vars, resolving tooltip keys in the language', async (t) => {
        // The shipped texts hold no placeholder; the entries are not frozen,
        // so this page's copy of the module gets one.
        const cases = [
            ['fr', { x: 'swap' }, 'Avant PERM, {y}'],
            ['de', { x: 'swap' }, 'Before SWAP, {y}'],
            ['fr', { x: 3 }, 'Avant 3, {y}'],
            ['fr', { x: '{y}', y: 'no' }, 'Avant {y}, no'],
            ['fr', { x: 'label.swap' }, 'Avant label.swap, {y}'],
            ['fr', {}, 'Avant {x}, {y}'],
            ['fr', null, 'Avant {x}, {y}'],
        ];
        const { result } = await inPage(t, (m, rows) => {
            m.I18N.mono.en.t = 'Before {x}, {y}';
            m.I18N.mono.fr.t = 'Avant {x}, {y}';
            m.I18N.mono.fr.b = '{x}';
            return rows.map(([lang, vars]) => m.tr('mono', lang, vars ?? undefined));
        }, cases.map(([lang, vars]) => [lang, vars]));
        result.forEach((translated, index) => {
            const [lang, vars, expectedTitle] = cases[index];
            assert.equal(translated.t, expectedTitle, `title for ${lang} ${JSON.stringify(vars)}`);
        });
        assert.equal(result[0].b, 'PERM', 'the body is substituted too');
    });

    test('two calls give two distinct objects with equal contents', async (t) => {
        const { result } = await inPage(t, (m) => {
            const first = m.tr('mono', 'fr');
            const second = m.tr('mono', 'fr');
            first.t = 'changed';
            return [first === second, second, m.tr('mono', 'fr')];
        });
        const stored = { t: 'MONO', b: 'Somme en mono\u00a0: (G+D)/2 sur les deux canaux' };
        assert.deepEqual(result, [false, stored, stored]);
    });
});
