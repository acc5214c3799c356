import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startPageFixture, PAGE_HEIGHT_PX, PAGE_WIDTH_PX } from '../support/page.js';
import { I18N } from '../../../Source/ui/public/js/i18n.js';
import { openController } from './controller-page.js';

const TOOLTIP_DELAY_MS = 120;
const MARGIN_PX = 8;
const ARROW_INSET_PX = 10;
const NO_TIP_WAIT_MS = 400; // well past the dwell: a tip that was coming would be there
const pixelTolerance = 0.5;

let fixture;
before(async () => { fixture = await startPageFixture(); });
after(() => fixture.close());

// The middle of the title, which is no tooltip anchor.
function moveAway(page) {
    return page.mouse.move(PAGE_WIDTH_PX / 2, 18);
}

async function hover(page, selector) {
    const box = await page.locator(selector).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
}

function tipShown(page) {
    return page.evaluate(() => document.getElementById('tooltip').classList.contains('visible'));
}

async function expectTip(page, key) {
    await page.waitForSelector('#tooltip.visible');
    const shown = await page.evaluate(() => ({
        title: document.querySelector('#tooltip .tooltip-title')?.textContent ?? null,
        body: document.querySelector('#tooltip .tooltip-body').textContent,
        ariaHidden: document.getElementById('tooltip').getAttribute('aria-hidden'),
    }));
    assert.deepEqual(shown, { title: I18N[key].en.t, body: I18N[key].en.b, ariaHidden: 'false' });
}

async function expectNoTip(page, message) {
    await page.waitForTimeout(NO_TIP_WAIT_MS);
    assert.equal(await tipShown(page), false, message);
}

function enableHoverHelp(page) {
    return page.evaluate(() => document.getElementById('tips-toggle').click());
}

test('with hover help off only the gear and the switch show their tips', async (t) => {
    const { page } = await openController(fixture, t);
    const cases = [
        { selector: '#learn-btn', key: null },
        { selector: '#gain-knob', key: null },
        { selector: '#method-strip', key: null },
        { selector: '#gear-btn', key: 'settings' },
        { selector: '#tips-toggle', key: 'tips-toggle', openSettings: true },
    ];
    for (const { selector, key, openSettings } of cases) {
        await moveAway(page);
        if (openSettings) await page.click('#gear-btn');
        await hover(page, selector);
        if (key) await expectTip(page, key);
        else await expectNoTip(page, selector);
    }
});

test('with hover help on every anchor shows its tip, and switching it off hides it', async (t) => {
    const { page } = await openController(fixture, t);
    await enableHoverHelp(page);
    assert.equal(await page.evaluate(() => document.querySelector('.container').classList.contains('tooltips-enabled')), true);

    for (const [selector, key] of [['#learn-btn', 'learn-btn'], ['#gain-knob', 'gain-knob'], ['#swap-btn', 'swap']]) {
        await moveAway(page);
        await hover(page, selector);
        await expectTip(page, key);
    }
    await enableHoverHelp(page); // the switch flips back to off
    assert.equal(await tipShown(page), false);
    assert.equal(await page.evaluate(() => document.getElementById('tooltip').getAttribute('aria-hidden')), 'true');

    await moveAway(page);
    await enableHoverHelp(page);
    await hover(page, '#learn-btn');
    await enableHoverHelp(page); // off again during the dwell
    await expectNoTip(page, 'switched off during the dwell');
});

test('a tip waits the dwell time before it shows', async (t) => {
    const { page } = await openController(fixture, t);
    await page.evaluate(() => {
        const tooltip = document.getElementById('tooltip');
        document.getElementById('gear-btn').addEventListener('mouseover', () => { window.__hoveredAt = performance.now(); }, { once: true });
        new MutationObserver(() => {
            if (tooltip.classList.contains('visible') && window.__shownAt === undefined) window.__shownAt = performance.now();
        }).observe(tooltip, { attributes: true });
    });
    await hover(page, '#gear-btn');
    await page.waitForSelector('#tooltip.visible');
    const dwell = await page.evaluate(() => window.__shownAt - window.__hoveredAt);
    assert.ok(dwell >= TOOLTIP_DELAY_MS - 1, `shown after ${dwell} ms`);
});

test('placement: above or below the anchor with 8 px gaps, inside the view, the arrow kept 10 px from the ends', async (t) => {
    const { page } = await openController(fixture, t);
    await enableHoverHelp(page);
    const cases = [
        { selector: '#gear-btn', placement: 'below', note: 'no room above; pushed in from the right edge' },
        { selector: '#learn-btn', placement: 'above', note: 'centred on the anchor' },
        { selector: '#phase-l-btn', placement: 'above', note: 'pushed in from the left edge' },
        { selector: '#ms-dec-btn', placement: 'above', note: 'pushed in from the right edge' },
        { selector: '#input-meter-group', placement: 'below', note: 'too tall for either side: held inside the bottom' },
    ];
    for (const { selector, placement, note } of cases) {
        await moveAway(page);
        await hover(page, selector);
        await page.waitForSelector('#tooltip.visible');
        const { anchor, tip, placedAs, arrowX } = await page.evaluate((sel) => {
            const tooltip = document.getElementById('tooltip');
            return {
                anchor: document.querySelector(sel).getBoundingClientRect().toJSON(),
                tip: tooltip.getBoundingClientRect().toJSON(),
                placedAs: tooltip.dataset.placement,
                arrowX: parseFloat(tooltip.style.getPropertyValue('--arrow-x')),
            };
        }, selector);
        const label = `${selector} (${note})`;

        assert.equal(placedAs, placement, label);
        assert.ok(tip.left >= MARGIN_PX - pixelTolerance && tip.right <= PAGE_WIDTH_PX - MARGIN_PX + pixelTolerance, `${label}: inside horizontally`);
        assert.ok(tip.top >= MARGIN_PX - pixelTolerance && tip.bottom <= PAGE_HEIGHT_PX - MARGIN_PX + pixelTolerance, `${label}: inside vertically`);
        if (placement === 'above') {
            assert.ok(Math.abs(tip.bottom - (anchor.top - MARGIN_PX)) < pixelTolerance, `${label}: 8 px above`);
        } else {
            assert.ok(anchor.top - MARGIN_PX - tip.height < MARGIN_PX, `${label}: did not fit above`);
            const lowestTop = PAGE_HEIGHT_PX - MARGIN_PX - tip.height;
            assert.ok(Math.abs(tip.top - Math.min(anchor.bottom + MARGIN_PX, lowestTop)) < pixelTolerance, `${label}: 8 px below or held inside`);
        }
        assert.ok(arrowX >= ARROW_INSET_PX && arrowX <= tip.width - ARROW_INSET_PX, `${label}: arrow at ${arrowX}`);
        const anchorCentre = anchor.left + anchor.width / 2;
        const pointsAtAnchor = Math.abs(tip.left + arrowX - anchorCentre) < pixelTolerance;
        const heldFromEnd = arrowX === ARROW_INSET_PX || Math.abs(arrowX - (tip.width - ARROW_INSET_PX)) < pixelTolerance;
        assert.ok(pointsAtAnchor || heldFromEnd, `${label}: arrow points at the anchor's centre`);
    }
});

test('a press hides the tip and none shows until the release and a fresh entry', async (t) => {
    const { page } = await openController(fixture, t);
    await enableHoverHelp(page);
    await hover(page, '#learn-btn');
    await page.waitForSelector('#tooltip.visible');

    await page.mouse.down();
    assert.equal(await tipShown(page), false, 'hidden by the press');
    await hover(page, '#swap-btn');
    await expectNoTip(page, 'entered during the press');
    await page.mouse.up();
    await expectNoTip(page, 'still inside the anchor entered during the press');

    await moveAway(page);
    await hover(page, '#swap-btn');
    await expectTip(page, 'swap');
});

test('moving between the parts of one anchor keeps its tip without showing it again', async (t) => {
    const { page } = await openController(fixture, t);
    await enableHoverHelp(page);
    await hover(page, '#gain-knob');
    await page.waitForSelector('#tooltip.visible');
    await page.evaluate(() => {
        window.__tipChanges = 0;
        new MutationObserver((records) => { window.__tipChanges += records.length; })
            .observe(document.getElementById('tooltip'), { attributes: true, childList: true, subtree: true });
    });

    await hover(page, '#gain-knob-group .knob-label');
    await page.waitForTimeout(NO_TIP_WAIT_MS);
    assert.equal(await tipShown(page), true);
    assert.equal(await page.evaluate(() => window.__tipChanges), 0);
});

test('an anchor with an empty title shows the body alone', async (t) => {
    const { page } = await openController(fixture, t);
    await enableHoverHelp(page);
    await page.evaluate(() => { document.getElementById('learn-btn').dataset.tipTitle = ''; });
    await hover(page, '#learn-btn');
    await page.waitForSelector('#tooltip.visible');
    assert.deepEqual(await page.evaluate(() => Array.from(document.getElementById('tooltip').children, (line) => line.className)),
        ['tooltip-body']);
});
