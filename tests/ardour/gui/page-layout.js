// Where Levrin's page draws what the check looks at and clicks, read once from one page through
// WebKit's remote inspector and then found on the screen in every editor's view: all pages share
// one layout, but only the page of the helper that took the inspector's address can be asked
// (helpers inherit that one address from Ardour, and while each editor has a helper of its own
// only the first to listen gets it).
import { regionPixels } from '../../e2e/support/screen.js';

const KNOB_FILL_PIXELS = 10;
const COLOUR_TOLERANCE = 40;

// The boxes of the elements that match the selector, in the page's own coordinates.
const rectsOf = (selector) => `[...document.querySelectorAll(${JSON.stringify(selector)})].map((element) => {
    const { x, y, width, height } = element.getBoundingClientRect();
    return { x, y, width, height };
})`;

export class PageLayout {
    /** Reads the layout from a page that has loaded. */
    static async read(page) {
        const evaluate = async (expression) => JSON.parse(await page.evaluate(`JSON.stringify(${expression})`));
        return new PageLayout({
            gainKnob: (await evaluate(rectsOf('#gain-knob')))[0],
            meterModes: await evaluate(rectsOf('#meter-mode-selector .mode-option')),
            knobFillColour: (await evaluate(`getComputedStyle(document.getElementById('gain-fill')).stroke`))
                .match(/\d+/g).slice(0, 3).map(Number),
        });
    }

    constructor({ gainKnob, meterModes, knobFillColour }) {
        this.gainKnob = gainKnob;
        this.meterModes = meterModes;
        this.knobFillColour = knobFillColour;
    }

    /** The gain knob's box on the screen, in a view at `view`. */
    gainKnobBox(view) {
        return { ...this.gainKnob, x: view.x + this.gainKnob.x, y: view.y + this.gainKnob.y };
    }

    /** True when a screenshot of the gain knob's box shows its value arc: the first paint, with
        placeholders, draws no arc; the page's values draw it with the rest of the page. */
    async showsValues(gainKnobShot) {
        const pixels = await regionPixels(gainKnobShot, { ...this.gainKnob, x: 0, y: 0 });
        let fillPixels = 0;
        for (let at = 0; at < pixels.length; at += 3)
            if (this.knobFillColour.every((channel, index) => Math.abs(pixels[at + index] - channel) <= COLOUR_TOLERANCE))
                ++fillPixels;
        return fillPixels >= KNOB_FILL_PIXELS;
    }

    /** The centre on the screen of the meter mode button with the index, in a view at `view`. */
    meterModeCentre(index, view) {
        const { x, y, width, height } = this.meterModes[index];
        return { x: view.x + x + width / 2, y: view.y + y + height / 2 };
    }
}
