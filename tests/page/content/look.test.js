// The page's look at the editor's 380 x 500 view: computed styles and boxes
// that matter, plus a screenshot left as an artefact for people to judge.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { artifactsDir } from '../support/artifacts.js';
import { PAGE_HEIGHT_PX, PAGE_WIDTH_PX, startPageFixture } from '../support/page.js';
import {
    BOX_TOLERANCE_PX as LAYOUT_TOLERANCE_PX, SHARED_LOOK, lookDifferences, measureLook,
} from '../support/shared-look.js';

const COOL_GRADIENT = 'linear-gradient(to top, rgb(90, 122, 78), rgb(107, 142, 78), rgb(139, 168, 112))';

let fixture;

// The controller is replaced by an empty module: these tests judge the
// markup and the style sheet alone, in the state they start in.
before(async () => {
    fixture = await startPageFixture({ routes: { '/js/app.js': 'export {};' } });
});
after(() => fixture.close());

async function openLoadedPage(t) {
    const { page } = await fixture.newPage(t);
    await page.evaluate(() => Promise.all([...document.images].map((img) => img.decode())));
    return page;
}

function boxOf(page, selector) {
    return page.locator(selector).first().evaluate((el) => {
        const { x, y, width, height, bottom, right } = el.getBoundingClientRect();
        return { x, y, width, height, bottom, right };
    });
}

function assertNear(actual, expected, what) {
    assert.ok(Math.abs(actual - expected) <= LAYOUT_TOLERANCE_PX, `${what}: ${actual} is not ${expected}`);
}

describe('initial look', () => {
    test('screenshot of the initial state', async (t) => {
        const page = await openLoadedPage(t);
        const path = join(artifactsDir(), 'initial-380x500.png');
        await page.screenshot({ path });
        t.diagnostic(`screenshot: ${path}`);
    });

    test('parchment ground, texture and shell are in place', async (t) => {
        const page = await openLoadedPage(t);
        const ground = await page.evaluate(() => {
            const paper = getComputedStyle(document.querySelector('.paper-background'));
            const shell = document.querySelector('.shell-decoration');
            return {
                bodyColour: getComputedStyle(document.body).backgroundColor,
                paperImage: paper.backgroundImage,
                paperSize: paper.backgroundSize,
                shellNatural: [shell.naturalWidth, shell.naturalHeight],
                shellOpacity: getComputedStyle(shell).opacity,
                shellPointer: getComputedStyle(shell).pointerEvents,
            };
        });
        assert.equal(ground.bodyColour, 'rgb(245, 230, 211)');
        assert.match(ground.paperImage, /\/images\/paper1\.jpg/);
        assert.equal(ground.paperSize, 'cover');
        assert.deepEqual(ground.shellNatural, [600, 1104]);
        assert.equal(ground.shellOpacity, '0.3');
        assert.equal(ground.shellPointer, 'none');

        const paper = await page.request.get(new URL('/images/paper1.jpg', fixture.url).href);
        assert.equal(paper.status(), 200);
        assert.equal(paper.headers()['content-type'], 'image/jpeg');

        const shellBox = await boxOf(page, '.shell-decoration');
        assertNear(shellBox.width, 240, 'shell width');
        assertNear(shellBox.y, -10, 'shell top');
        assertNear(shellBox.x + shellBox.width / 2, PAGE_WIDTH_PX / 2, 'shell centre');
    });

    test('the fixed layout fills 380 x 500 exactly and never scrolls', async (t) => {
        const page = await openLoadedPage(t);
        const frame = await page.evaluate(() => ({
            scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
            client: [document.documentElement.clientWidth, document.documentElement.clientHeight],
            bodyOverflow: getComputedStyle(document.body).overflow,
            userSelect: getComputedStyle(document.body).userSelect,
            cursor: getComputedStyle(document.body).cursor,
        }));
        assert.deepEqual(frame.scroll, [PAGE_WIDTH_PX, PAGE_HEIGHT_PX]);
        assert.deepEqual(frame.client, [PAGE_WIDTH_PX, PAGE_HEIGHT_PX], 'no scroll bar takes room');
        assert.equal(frame.bodyOverflow, 'hidden');
        assert.equal(frame.userSelect, 'none');
        assert.equal(frame.cursor, 'default');

        const body = await boxOf(page, '.meter-body');
        assert.ok(body.height > 320, `meter bodies take the remaining height (${body.height} px)`);
    });

    test('styles and boxes are those the plug-in\'s WebKitGTK must compute too', async (t) => {
        const page = await openLoadedPage(t);
        await page.evaluate(() => { document.getElementById('settings-popover').hidden = false; });
        assert.deepEqual(lookDifferences(await page.evaluate(measureLook, SHARED_LOOK)), []);
    });

    test('bars start empty with the cool gradient; caps at the bottom, strips clear', async (t) => {
        const page = await openLoadedPage(t);
        const meters = await page.evaluate(() => [...document.querySelectorAll('.meter-bar-container')].map((box) => {
            const style = (selector) => getComputedStyle(box.querySelector(selector));
            return {
                barHeight: style('.meter-bar').height,
                barImage: style('.meter-bar').backgroundImage,
                capBottom: style('.meter-peak-cap').bottom,
                clipColour: style('.meter-clip-indicator').backgroundColor,
            };
        }));
        assert.equal(meters.length, 4);
        for (const meter of meters) {
            assert.deepEqual(meter, {
                barHeight: '0px', barImage: COOL_GRADIENT, capBottom: '0px', clipColour: 'rgba(0, 0, 0, 0)',
            });
        }
    });

    test('panels and tooltip start out of sight, and the tooltip never blocks a control', async (t) => {
        const page = await openLoadedPage(t);
        const hidden = await page.evaluate(() => {
            const style = (id) => getComputedStyle(document.getElementById(id));
            return {
                popover: style('settings-popover').display,
                learnPanel: style('learn-info').display,
                tooltip: [style('tooltip').opacity, style('tooltip').pointerEvents, style('tooltip').position],
                marks: [...document.querySelectorAll('.meter-zone-target, .meter-line-bus, .meter-line-ref, .meter-line-target')]
                    .filter((el) => getComputedStyle(el).display !== 'none').length,
            };
        });
        assert.deepEqual(hidden, {
            popover: 'none', learnPanel: 'none', tooltip: ['0', 'none', 'fixed'], marks: 0,
        });
        const learn = await boxOf(page, '#learn-btn');
        const topmost = await page.evaluate(({ x, y }) => document.elementFromPoint(x, y)?.id,
            { x: learn.x + learn.width / 2, y: learn.y + learn.height / 2 });
        assert.equal(topmost, 'learn-btn', 'the tooltip at 0, 0 sits over nothing the pointer needs');
    });
});

describe('states the scripts switch', () => {
    test('each mode class shows its own marks and nothing else', async (t) => {
        const page = await openLoadedPage(t);
        const cases = [
            ['', { zone: 0, bus: 0, ref: 0, target: 0 }],
            ['mode-dbfs', { zone: 4, bus: 4, ref: 0, target: 0 }],
            ['mode-vu', { zone: 0, bus: 0, ref: 4, target: 0 }],
            ['mode-lufs', { zone: 0, bus: 0, ref: 0, target: 2 }],
            ['mode-dbfs mode-lufs', { zone: 4, bus: 4, ref: 0, target: 2 }],
        ];
        for (const [classes, expected] of cases) {
            const shown = await page.evaluate((modeClasses) => {
                document.querySelector('.meter-section').className = `meter-section ${modeClasses}`.trim();
                const count = (selector) => [...document.querySelectorAll(selector)]
                    .filter((el) => getComputedStyle(el).display !== 'none').length;
                return {
                    zone: count('.meter-zone-target'), bus: count('.meter-line-bus'),
                    ref: count('.meter-line-ref'), target: count('.meter-line-target'),
                };
            }, classes);
            assert.deepEqual(shown, expected, `classes "${classes}"`);
        }
    });

    test('the -18 numeral, the band\'s lower edge, the 0 VU line and the default target share one height', async (t) => {
        const page = await openLoadedPage(t);
        await page.evaluate(() => document.querySelector('.meter-section').classList.add('mode-dbfs', 'mode-vu', 'mode-lufs'));
        const numeral = await boxOf(page, '#output-meter-group .meter-scale [data-db="-18"]');
        const zone = await boxOf(page, '#output-meter-l-container .meter-zone-target');
        const ref = await boxOf(page, '#output-meter-l-container .meter-line-ref');
        const target = await boxOf(page, '#output-target-l');
        const level = zone.bottom;
        assertNear(numeral.y + numeral.height / 2, level, 'numeral centre');
        assertNear(ref.bottom, level, '0 VU line');
        assertNear(target.bottom, level, 'target line');

        const gutter = await boxOf(page, '#input-meter-group .meter-scale');
        const top = await boxOf(page, '#input-meter-group .meter-scale .tick-top');
        const bottom = await boxOf(page, '#input-meter-group .meter-scale .tick-bot');
        assert.ok(top.y >= gutter.y && bottom.bottom <= gutter.bottom + LAYOUT_TOLERANCE_PX, 'extremes stay inside');
        const outputGutter = await boxOf(page, '#output-meter-group .meter-scale');
        const outputBars = await boxOf(page, '#output-meter-group .meter-pair');
        const inputBars = await boxOf(page, '#input-meter-group .meter-pair');
        assert.ok(gutter.right <= inputBars.x && outputGutter.x >= outputBars.right, 'gutters face the window edges');
    });

    test('state classes take their colours', async (t) => {
        const page = await openLoadedPage(t);
        // Read end states, not the first frame of a colour transition.
        await page.addStyleTag({ content: '* { transition: none !important; }' });
        const cases = [
            ['#input-clip-l', 'clipping', 'backgroundColor', 'rgb(160, 64, 48)'],
            ['#learn-confidence', 'confidence-low', 'color', 'rgb(160, 64, 48)'],
            ['#learn-confidence', 'confidence-medium', 'color', 'rgb(201, 162, 123)'],
            ['#learn-confidence', 'confidence-high', 'color', 'rgb(107, 142, 78)'],
            ['#phase-l-btn', 'active', 'color', 'rgb(74, 110, 53)'],
            ['#ms-enc-btn', 'ms-active', 'borderTopColor', 'rgb(90, 122, 106)'],
            ['#preset-dbfs .preset-btn', 'active', 'backgroundColor', 'rgb(92, 64, 51)'],
            ['#method-strip .method-head', 'active', 'color', 'rgb(245, 230, 211)'],
            ['#method-in-0', 'active', 'fontWeight', '600'],
            ['#learn-btn', 'complete', 'color', 'rgb(107, 142, 78)'],
            ['#learn-btn', 'learning', 'animationName', 'learnPulse'],
            ['#learn-info', 'visible', 'display', 'block'],
            ['#tooltip', 'visible', 'opacity', '1'],
        ];
        for (const [selector, stateClass, property, expected] of cases) {
            const value = await page.evaluate(([sel, cls, prop]) => {
                const el = document.querySelector(sel);
                el.classList.add(cls);
                const computed = getComputedStyle(el)[prop];
                el.classList.remove(cls);
                return computed;
            }, [selector, stateClass, property]);
            assert.equal(value, expected, `${selector}.${stateClass} ${property}`);
        }
    });

    test('fixed widths hold every face in every language', async (t) => {
        const page = await openLoadedPage(t);
        const overflowing = await page.evaluate(async () => {
            const { LABELS } = await import('/js/i18n.js');
            const faces = [
                ['learn-btn', ['ui.learn', 'ui.learning', 'ui.done', 'ui.tooQuiet'], 121],
                ['tips-toggle', ['ui.on', 'ui.off'], 52],
            ];
            document.getElementById('settings-popover').hidden = false;
            const problems = [];
            for (const lang of ['en', 'fr', 'zh-Hans']) {
                document.documentElement.lang = lang;
                for (const [id, keys, width] of faces) {
                    const el = document.getElementById(id);
                    for (const key of keys) {
                        el.textContent = LABELS[key][lang].t;
                        const box = el.getBoundingClientRect();
                        if (Math.abs(box.width - width) > 0.5 || el.scrollWidth > el.clientWidth) {
                            problems.push(`${id} ${lang} ${key}: ${box.width} px, content ${el.scrollWidth} px`);
                        }
                    }
                }
                const popover = document.getElementById('settings-popover').getBoundingClientRect().width;
                if (Math.abs(popover - 176) > 0.5) problems.push(`popover ${lang}: ${popover} px`);
            }
            return problems;
        });
        assert.deepEqual(overflowing, []);
    });
});

describe('Chinese text', () => {
    test('renders with a CJK font, not as missing-glyph boxes', async (t) => {
        const page = await openLoadedPage(t);
        await page.evaluate(async () => {
            const { LABELS } = await import('/js/i18n.js');
            document.documentElement.lang = 'zh-Hans';
            const button = document.getElementById('learn-btn');
            button.textContent = LABELS['ui.learning']['zh-Hans'].t;
            // The inspector reports the fonts of laid-out text only; a busy machine may not have
            // drawn a frame before it is asked.
            button.getBoundingClientRect();
        });
        const session = await page.context().newCDPSession(page);
        await session.send('DOM.enable');
        await session.send('CSS.enable');
        const { root } = await session.send('DOM.getDocument');
        const { nodeId } = await session.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#learn-btn' });
        const { fonts } = await session.send('CSS.getPlatformFontsForNode', { nodeId });
        const cjk = fonts.filter((font) => /CJK|WenQuanYi|Droid Sans Fallback/i.test(font.familyName));
        assert.ok(cjk.length > 0, `fonts used: ${JSON.stringify(fonts)}`);
        assert.ok(cjk.reduce((sum, font) => sum + font.glyphCount, 0) >= 3, 'the three Chinese characters');
        await page.screenshot({ path: join(artifactsDir(), 'learn-button-zh-Hans.png'), clip: await boxOf(page, '#learn-btn') });
    });
});
