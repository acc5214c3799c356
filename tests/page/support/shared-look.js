// The look that Chromium (the page tests) and WebKitGTK (the plug-in's own browser, in the
// end-to-end suite) must both compute: one table read by both, so the two cannot drift apart
// unseen. Rows are measured with the settings popover open and the page at 380 x 500.

// Sub-pixel layout: boxes that must line up may differ by rounding only.
export const BOX_TOLERANCE_PX = 0.6;
// WebKit computes lengths in single precision: 1.1 x 32 px reads "35.200001px".
const LENGTH_PRECISION_PX = 0.001;

const PAGE_FONT = 'Garamond, Georgia, "Times New Roman", "PingFang SC", "Microsoft YaHei", serif';
const INK = 'rgb(60, 47, 47)';
const BROWN = 'rgb(92, 64, 51)';
const TAN = 'rgb(139, 115, 85)';
const TAN_BORDER = { 'border-top-width': '1px', 'border-top-style': 'solid', 'border-top-color': TAN };
const CONTROL_GROUND = 'rgba(107, 142, 78, 0.15)';

/** Per element: computed values by CSS property name (the same text, or the same length in px),
    and the sides of its box in px. */
export const SHARED_LOOK = [
    {
        selector: 'body',
        style: { 'font-family': PAGE_FONT, 'font-size': '11px', color: INK, 'background-color': 'rgb(245, 230, 211)' },
    },
    {
        selector: '.title',
        style: { 'font-size': '14px', 'font-weight': '700', 'letter-spacing': '3px', 'text-transform': 'uppercase' },
    },
    { selector: '.header', box: { x: 8, y: 8, width: 364, height: 22 } },
    { selector: '#gear-btn', box: { x: 346, y: 8, width: 18, height: 18 } },
    {
        selector: '#settings-popover',
        style: { ...TAN_BORDER, 'border-top-left-radius': '4px', 'background-color': 'rgba(245, 230, 211, 0.98)' },
        box: { width: 176, height: 61 },
    },
    {
        // Both browsers must draw it from the style sheet alone, never with a native face.
        selector: '#lang-select',
        style: {
            appearance: 'none', 'font-family': PAGE_FONT, 'font-size': '10px', 'line-height': '12px', color: INK,
            'background-color': CONTROL_GROUND, ...TAN_BORDER, 'border-top-left-radius': '3px',
            'padding-top': '2px', 'padding-left': '4px', 'padding-right': '4px',
        },
        box: { width: 50, height: 18 },
    },
    {
        selector: '#tips-toggle',
        style: {
            'font-family': PAGE_FONT, 'font-size': '10px', 'line-height': '12px', color: INK,
            'background-color': CONTROL_GROUND, ...TAN_BORDER, 'border-top-left-radius': '3px',
        },
        box: { width: 52, height: 18 },
    },
    { selector: '#input-meter-group', box: { x: 8, width: 72 } },
    { selector: '.center-section', box: { x: 88, width: 204 } },
    { selector: '#output-meter-group', box: { x: 300, width: 72 } },
    { selector: '.meter-scale', box: { width: 17 } },
    { selector: '#input-meter-l-container', box: { width: 24.5 } },
    {
        selector: '#gain-value',
        style: {
            'font-size': '32px', 'font-weight': '700', 'line-height': '35.2px', 'font-variant-numeric': 'tabular-nums',
            color: INK,
        },
    },
    { selector: '#gain-knob', box: { width: 48, height: 48 } },
    { selector: '#trim-knob', box: { width: 36, height: 36 } },
    {
        selector: '#learn-btn',
        style: {
            'font-family': PAGE_FONT, 'font-size': '11px', 'font-weight': '600', 'letter-spacing': '1px', color: BROWN,
            'background-color': 'rgb(235, 217, 199)', ...TAN_BORDER,
        },
        box: { width: 121 },
    },
    { selector: '.utility-row', box: { bottom: 492 } },  // on the container's 8 px padding
    {
        selector: '#tooltip',
        style: { 'font-family': PAGE_FONT, 'line-height': '14.85px', color: 'rgb(245, 230, 211)', 'background-color': INK },
    },
];

/** Runs in the page (its source is sent to either browser): per row, the computed values and
    box sides the row names, or null when no element matches. */
export function measureLook(table) {
    return table.map(({ selector, style = {}, box = {} }) => {
        const element = document.querySelector(selector);
        if (element === null)
            return null;
        const computed = getComputedStyle(element);
        const rect = element.getBoundingClientRect();
        return {
            style: Object.fromEntries(Object.keys(style).map((name) => [name, computed.getPropertyValue(name)])),
            box: Object.fromEntries(Object.keys(box).map((side) => [side, rect[side]])),
        };
    });
}

/** The page expression that measures the table in the browser it is evaluated in. */
export function measureLookExpression(table = SHARED_LOOK) {
    return `(${measureLook})(${JSON.stringify(table)})`;
}

/** Equal computed values: the same text, or lengths in px equal to single precision. */
function sameComputedValue(actual, expected) {
    const pixels = /^(-?[\d.]+)px$/;
    const [actualLength, expectedLength] = [pixels.exec(actual), pixels.exec(expected)];
    if (actualLength === null || expectedLength === null)
        return actual === expected;
    return Math.abs(Number(actualLength[1]) - Number(expectedLength[1])) <= LENGTH_PRECISION_PX;
}

/** Every way the measured rows differ from the table, as readable lines; empty when none. */
export function lookDifferences(measured, table = SHARED_LOOK) {
    return table.flatMap(({ selector, style = {}, box = {} }, index) => {
        const found = measured[index];
        if (found === null)
            return [`${selector}: no such element`];
        const styleDifferences = Object.entries(style).filter(([name, value]) => !sameComputedValue(found.style[name], value))
            .map(([name, value]) => `${selector} ${name}: ${found.style[name]}, not ${value}`);
        const boxDifferences = Object.entries(box)
            .filter(([side, value]) => !(Math.abs(found.box[side] - value) <= BOX_TOLERANCE_PX))
            .map(([side, value]) => `${selector} ${side}: ${found.box[side]} px, not ${value} px`);
        return [...styleDifferences, ...boxDifferences];
    });
}
