// The page's markup as served, before any script runs: structure, ids, text
// keys and the initial state the controller starts from.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { startPageFixture } from '../support/page.js';
import { PUBLIC_DIR } from '../support/server.js';

const EXPECTED_IDS = [
    'settings-popover', 'lang-select', 'tips-toggle', 'gear-btn',
    'input-meter-group', 'input-meter-l-container', 'input-meter-r-container',
    'input-meter-l', 'input-meter-r', 'input-peak-cap-l', 'input-peak-cap-r',
    'input-clip-l', 'input-clip-r', 'input-db-peak', 'input-db-avg-cap', 'input-db-avg',
    'output-meter-group', 'output-meter-l-container', 'output-meter-r-container',
    'output-meter-l', 'output-meter-r', 'output-target-l', 'output-target-r',
    'output-peak-cap-l', 'output-peak-cap-r', 'output-clip-l', 'output-clip-r',
    'output-db-peak', 'output-db-avg-cap', 'output-db-avg',
    'gain-display', 'gain-value',
    'trim-knob-group', 'trim-knob', 'trim-track', 'trim-fill', 'trim-dot', 'trim-value',
    'gain-knob-group', 'gain-knob', 'gain-track', 'gain-fill', 'gain-dot',
    'target-knob-group', 'target-knob', 'target-track', 'target-fill', 'target-dot', 'target-value',
    'learn-btn', 'target-preset-row', 'preset-dbfs', 'preset-lufs', 'method-strip',
    'method-in-0', 'method-in-1', 'method-in-2', 'method-in-3',
    'method-out-0', 'method-out-1', 'method-out-2', 'method-out-3',
    'measure-mode-group', 'measurement-mode-selector', 'meter-mode-group', 'meter-mode-selector',
    'learn-info', 'info-momentary', 'lufs-momentary', 'info-short-term', 'lufs-short-term',
    'info-integrated', 'lufs-integrated', 'info-sample-peak', 'lufs-true-peak',
    'info-elapsed', 'learn-elapsed', 'info-confidence', 'learn-confidence',
    'phase-l-btn', 'phase-r-btn', 'swap-btn', 'mono-btn', 'ms-off-btn', 'ms-enc-btn', 'ms-dec-btn',
    'tooltip',
];

let fixture;
let page;

before(async () => {
    fixture = await startPageFixture();
});
after(() => fixture.close());

// Scripts are off: what these tests see is the document exactly as parsed.
async function openStaticPage(t) {
    ({ page } = await fixture.newPage(t, { javaScriptEnabled: false }));
    return page;
}

const textOf = (selector) => page.locator(selector).evaluate((el) => el.textContent);

describe('document structure', () => {
    test('the head holds charset, viewport, title and one style element, in that order', async (t) => {
        await openStaticPage(t);
        const head = await page.evaluate(() => ({
            lang: document.documentElement.getAttribute('lang'),
            doctype: document.doctype?.name,
            children: [...document.head.children].map((el) => [
                el.tagName.toLowerCase(),
                el.getAttribute('charset') ?? el.getAttribute('name') ?? '',
            ]),
            viewport: document.querySelector('meta[name="viewport"]').content,
            title: document.title,
            externalStyles: document.querySelectorAll('link').length,
            styleElements: document.querySelectorAll('style').length,
        }));
        assert.equal(head.doctype, 'html');
        assert.equal(head.lang, 'en');
        assert.deepEqual(head.children, [
            ['meta', 'UTF-8'], ['meta', 'viewport'], ['title', ''], ['style', ''],
        ]);
        assert.equal(head.viewport, 'width=device-width, initial-scale=1.0');
        assert.equal(head.title, 'Levrin');
        assert.equal(head.externalStyles, 0);
        assert.equal(head.styleElements, 1);
    });

    test('the body holds texture, shell, container, tooltip and the one module script last', async (t) => {
        await openStaticPage(t);
        const body = await page.evaluate(() => ({
            children: [...document.body.children].map((el) => `${el.tagName.toLowerCase()}.${el.className}`),
            lastChildIsScript: document.body.lastElementChild === document.querySelector('script'),
            scripts: [...document.scripts].map((s) => [s.type, s.getAttribute('src')]),
            shell: [document.querySelector('.shell-decoration').getAttribute('src'),
                document.querySelector('.shell-decoration').getAttribute('alt')],
            tooltip: [...document.querySelectorAll('[role="tooltip"]')].map((el) =>
                [el.id, el.className, el.getAttribute('aria-hidden'), el.childNodes.length]),
            containerRows: [...document.querySelector('.container').children].map((el) => el.className),
            headerStyle: document.querySelector('.header').getAttribute('style'),
        }));
        assert.deepEqual(body.children, [
            'div.paper-background', 'img.shell-decoration', 'div.container', 'div.tooltip', 'script.',
        ]);
        assert.ok(body.lastChildIsScript, 'the script is the body\'s last child');
        assert.deepEqual(body.scripts, [['module', './js/app.js']]);
        assert.deepEqual(body.shell, ['/images/shell_decoration.png', '']);
        assert.deepEqual(body.tooltip, [['tooltip', 'tooltip', 'true', 0]]);
        assert.deepEqual(body.containerRows, ['header', 'meter-section', 'mode-row', 'learn-info', 'utility-row']);
        assert.equal(body.headerStyle, 'position: relative;');
    });

    test('every id names exactly one element, and every id the scripts address exists', async (t) => {
        await openStaticPage(t);
        const ids = await page.evaluate(() => [...document.querySelectorAll('[id]')].map((el) => el.id));
        const duplicates = ids.filter((id, index) => ids.indexOf(id) !== index);
        assert.deepEqual(duplicates, []);
        assert.deepEqual(EXPECTED_IDS.filter((id) => !ids.includes(id)), []);
        assert.deepEqual(ids.filter((id) => !EXPECTED_IDS.includes(id)), []);
    });

    test('the selectors the controller relies on find the expected elements', async (t) => {
        await openStaticPage(t);
        const counts = await page.evaluate(() => Object.fromEntries([
            '#target-preset-row .preset-btn', '#method-strip [data-mode]', '.meter-scale span[data-db]',
            '#measurement-mode-selector .mode-option', '#meter-mode-selector .mode-option',
            '.meter-section', '.container', '.meter-zone-target', '.meter-line-bus', '.meter-line-ref',
            '.meter-line-target', '.method-cell', '.utility-btn',
        ].map((selector) => [selector, document.querySelectorAll(selector).length])));
        assert.deepEqual(counts, {
            '#target-preset-row .preset-btn': 6,
            '#method-strip [data-mode]': 12,
            '.meter-scale span[data-db]': 14,
            '#measurement-mode-selector .mode-option': 2,
            '#meter-mode-selector .mode-option': 4,
            '.meter-section': 1,
            '.container': 1,
            '.meter-zone-target': 4,
            '.meter-line-bus': 4,
            '.meter-line-ref': 4,
            '.meter-line-target': 2,
            '.method-cell': 15,
            '.utility-btn': 7,
        });
    });

    test('each bar container stacks bar, marks, peak cap and clip strip in order', async (t) => {
        await openStaticPage(t);
        const stacks = await page.evaluate(() => [...document.querySelectorAll('.meter-bar-container')]
            .map((el) => [el.id, [...el.children].map((child) => child.className).join(' | ')]));
        const common = ['meter-bar green', 'meter-zone-target', 'meter-line-bus', 'meter-line-ref'];
        const inputStack = [...common, 'meter-peak-cap', 'meter-clip-indicator'].join(' | ');
        const outputStack = [...common, 'meter-line-target', 'meter-peak-cap', 'meter-clip-indicator'].join(' | ');
        assert.deepEqual(stacks, [
            ['input-meter-l-container', inputStack],
            ['input-meter-r-container', inputStack],
            ['output-meter-l-container', outputStack],
            ['output-meter-r-container', outputStack],
        ]);
    });

    test('controls carry the parameter and choice they stand for', async (t) => {
        await openStaticPage(t);
        const attributes = await page.evaluate(() => ({
            params: [...document.querySelectorAll('[data-param]')].map((el) => [el.id, el.dataset.param]),
            ms: [...document.querySelectorAll('[data-ms]')].map((el) => [el.id, el.dataset.ms]),
            presets: [...document.querySelectorAll('.preset-selector')].map((el) =>
                [el.id, [...el.children].map((b) => [b.dataset.target, b.textContent])]),
            presetCaps: [...document.querySelectorAll('.preset-cap')].map((el) => el.textContent),
            modes: [...document.querySelectorAll('.mode-row .mode-selector')].map((el) =>
                [el.id, [...el.children].map((b) => [b.dataset.index, b.textContent])]),
            methodRows: [...document.querySelectorAll('.method-cell')].map((el) =>
                [el.className, el.dataset.mode ?? '', el.textContent]),
            knobs: [...document.querySelectorAll('svg')].map((el) =>
                [el.id, el.getAttribute('viewBox'), el.getAttribute('class'),
                    el.querySelector('.knob-dot').getAttribute('r')]),
        }));
        assert.deepEqual(attributes.params, [
            ['trim-knob', 'trim'], ['gain-knob', 'gain_offset'], ['target-knob', 'target_level'],
            ['phase-l-btn', 'phase_invert_l'], ['phase-r-btn', 'phase_invert_r'],
            ['swap-btn', 'channel_swap'], ['mono-btn', 'mono_sum'],
        ]);
        assert.deepEqual(attributes.ms, [['ms-off-btn', '0'], ['ms-enc-btn', '1'], ['ms-dec-btn', '2']]);
        assert.deepEqual(attributes.presets, [
            ['preset-dbfs', [['-18', '-18'], ['-16', '-16'], ['-20', '-20']]],
            ['preset-lufs', [['-14', '-14'], ['-16', '-16'], ['-23', '-23']]],
        ]);
        assert.deepEqual(attributes.presetCaps, ['dBFS', 'LUFS']);
        assert.deepEqual(attributes.modes, [
            ['measurement-mode-selector', [['0', 'LUFS'], ['1', 'RMS']]],
            ['meter-mode-selector', [['0', 'Peak'], ['1', 'RMS'], ['2', 'VU'], ['3', 'LUFS']]],
        ]);
        const cell = (kind, mode, text) => [`method-cell ${kind}`, mode, text];
        assert.deepEqual(attributes.methodRows, [
            cell('method-corner', '', ''),
            cell('method-head', '0', 'Peak'), cell('method-head', '1', 'RMS'),
            cell('method-head', '2', 'VU'), cell('method-head', '3', 'LUFS'),
            cell('method-cap', '', 'In'),
            ...[0, 1, 2, 3].map((m) => cell('method-val', String(m), '-inf')),
            cell('method-cap', '', 'Out'),
            ...[0, 1, 2, 3].map((m) => cell('method-val', String(m), '-inf')),
        ]);
        assert.deepEqual(attributes.knobs, [
            ['trim-knob', '0 0 48 48', 'knob-svg-container small', '2'],
            ['gain-knob', '0 0 48 48', 'knob-svg-container', '2'],
            ['target-knob', '0 0 48 48', 'knob-svg-container small', '2'],
        ]);
    });
});

describe('text keys', () => {
    test('31 elements carry data-i18n with 30 keys, each showing its English text', async (t) => {
        await openStaticPage(t);
        const keyed = await page.evaluate(() => [...document.querySelectorAll('[data-i18n]')]
            .map((el) => [el.dataset.i18n, el.textContent, el.getAttribute('data-label')]));
        assert.equal(keyed.length, 31);
        assert.equal(new Set(keyed.map(([key]) => key)).size, 30);
        assert.deepEqual(keyed.filter(([key]) => key === 'label.pk').length, 2);
        const { LABELS } = await import(join(PUBLIC_DIR, 'js', 'i18n.js'));
        for (const [key, text, label] of keyed) {
            assert.equal(text, LABELS[key].en.t, `text of ${key}`);
            if (key !== 'ui.off') assert.equal(label, text, `data-label of ${key}`);
        }
        assert.equal(keyed.find(([key]) => key === 'ui.off')[2], null, 'the switch carries no data-label');
    });

    test('accessible names carry their keys and English texts; only gear and switch always tip', async (t) => {
        await openStaticPage(t);
        const result = await page.evaluate(() => ({
            aria: [...document.querySelectorAll('[data-i18n-aria]')].map((el) =>
                [el.id, el.dataset.i18nAria, el.getAttribute('aria-label')]),
            always: [...document.querySelectorAll('[data-tip-always]')].map((el) => el.id),
            tips: document.querySelectorAll('[data-tip], [data-tip-title]').length,
        }));
        assert.deepEqual(result.aria, [
            ['settings-popover', 'aria.settings', 'Settings'],
            ['lang-select', 'aria.langSelect', 'Interface language'],
            ['tips-toggle', 'aria.helpToggle', 'Toggle hover help'],
            ['gear-btn', 'aria.settings', 'Settings'],
        ]);
        assert.deepEqual(result.always, ['tips-toggle', 'gear-btn']);
        assert.equal(result.tips, 0, 'tip texts are written by the language step, not by the markup');
    });

    test('the file stores the three entities as written and no other non-ASCII text', async () => {
        const source = await readFile(join(PUBLIC_DIR, 'index.html'), 'utf8');
        for (const entity of ['Fran&ccedil;ais', '&#31616;&#20307;&#20013;&#25991;', '&#9881;']) {
            assert.ok(source.includes(entity), `stores ${entity}`);
        }
        assert.deepEqual(source.match(/[^\x00-\x7f]/g) ?? [], []);
    });
});

describe('initial state', () => {
    test('readouts, faces and captions start as the markup writes them', async (t) => {
        await openStaticPage(t);
        const table = [
            ['.title', 'Corvane Gain'],
            ['#gain-value', '0.0'], ['.gain-display-unit', 'dB'],
            ['#trim-value', '0.0 dB'], ['#target-value', '-18.0 dB'],
            ['#learn-btn', 'LEARN'], ['#tips-toggle', 'Off'], ['#gear-btn', '\u2699'],
            ['#input-db-peak', '-inf'], ['#input-db-avg', '-inf'], ['#input-db-avg-cap', 'VU'],
            ['#output-db-peak', '-inf'], ['#output-db-avg', '-inf'], ['#output-db-avg-cap', 'VU'],
            ['#lufs-momentary', '-- LUFS'], ['#lufs-short-term', '-- LUFS'], ['#lufs-integrated', '-- LUFS'],
            ['#lufs-true-peak', '-- dBFS'], ['#learn-elapsed', '0.0s'], ['#learn-confidence', '--'],
        ];
        for (const [selector, expected] of table) {
            assert.equal(await textOf(selector), expected, selector);
        }
        const scale = await page.evaluate(() => [...document.querySelectorAll('.meter-scale')].map((gutter) =>
            [gutter.getAttribute('aria-hidden'), [...gutter.children].map((span) =>
                [span.className, span.dataset.db, span.textContent, span.getAttribute('style')])]));
        const marks = [
            ['tick-top', '0', '0', 'bottom: 100%;'], ['', '-6', '-6', 'bottom: 90%;'],
            ['', '-12', '-12', 'bottom: 80%;'], ['', '-18', '-18', 'bottom: 70%;'],
            ['', '-24', '-24', 'bottom: 60%;'], ['', '-36', '-36', 'bottom: 40%;'],
            ['tick-bot', '-60', '-60', 'bottom: 0%;'],
        ];
        assert.deepEqual(scale, [['true', marks], ['true', marks]]);
    });

    test('only LUFS and VU are lit; no preset, cell, utility button or mark state is on', async (t) => {
        await openStaticPage(t);
        const state = await page.evaluate(() => ({
            active: [...document.querySelectorAll('.active, .ms-active')].map((el) =>
                `${el.parentElement.id}:${el.textContent}`),
            sectionClasses: document.querySelector('.meter-section').className,
            stateClasses: document.querySelectorAll('.clipping, .learning, .complete, .visible, .tooltips-enabled').length,
            popoverHidden: document.getElementById('settings-popover').hidden,
            gearExpanded: document.getElementById('gear-btn').getAttribute('aria-expanded'),
            switchPressed: document.getElementById('tips-toggle').getAttribute('aria-pressed'),
            knobGeometry: [...document.querySelectorAll('svg path, svg circle')].filter((el) =>
                el.hasAttribute('d') || el.hasAttribute('cx') || el.hasAttribute('cy')).length,
        }));
        assert.deepEqual(state.active, ['measurement-mode-selector:LUFS', 'meter-mode-selector:VU']);
        assert.equal(state.sectionClasses, 'meter-section');
        assert.equal(state.stateClasses, 0);
        assert.equal(state.popoverHidden, true);
        assert.equal(state.gearExpanded, 'false');
        assert.equal(state.switchPressed, 'false');
        assert.equal(state.knobGeometry, 0, 'knobs are not drawn by the markup');
    });

    test('the language select shows English first, with each name in its own language', async (t) => {
        await openStaticPage(t);
        const select = await page.evaluate(() => {
            const el = document.getElementById('lang-select');
            return {
                value: el.value,
                options: [...el.options].map((o) => [o.value, o.textContent, o.defaultSelected]),
                labelFor: el.closest('label')?.htmlFor,
            };
        });
        assert.equal(select.value, 'en');
        assert.deepEqual(select.options, [
            ['en', 'English', false], ['fr', 'Français', false], ['zh-Hans', '简体中文', false],
        ]);
        assert.equal(select.labelFor, 'lang-select');
    });
});
