// Levrin's page as the current WebKit helper shows it, read through WebKit's remote inspector.
import { connectToReadyPage, waitForMeterPushes } from '../../e2e/support/editor-session.js';

const READY_TIMEOUT_MS = 30000;
const TEXT_TIMEOUT_MS = 20000;

export class LevrinPage {
    /** Connects to the page listed at the inspector's address once it has loaded and drawn a meter push. */
    static async connect(address) {
        return new LevrinPage(await connectToReadyPage(address, { timeoutMs: READY_TIMEOUT_MS }));
    }

    constructor(inspector) {
        this.inspector = inspector;
    }

    close() {
        this.inspector.close();
    }

    evaluate(expression) {
        return this.inspector.evaluate(expression);
    }

    text(id) {
        return this.evaluate(`document.getElementById(${JSON.stringify(id)}).textContent`);
    }

    waitForText(id, check, timeoutMs = TEXT_TIMEOUT_MS) {
        return this.inspector.waitFor(`document.getElementById(${JSON.stringify(id)}).textContent`, check, timeoutMs);
    }

    /** The centre of an element on the screen, given where the page's view is. */
    async screenCentre(id, viewBox) {
        const { x, y, width, height } = JSON.parse(await this.evaluate(
            `JSON.stringify(document.getElementById(${JSON.stringify(id)}).getBoundingClientRect())`));
        return { x: viewBox.x + x + width / 2, y: viewBox.y + y + height / 2 };
    }

    /** Waits until the page has drawn `count` meter pushes with changing values from now on. */
    waitForMeterPushes(count, timeoutMs) {
        return waitForMeterPushes(this.inspector, count, timeoutMs);
    }
}
