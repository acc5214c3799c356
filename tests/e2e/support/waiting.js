// Waiting on conditions with a bound, never for a fixed time.
const POLL_MS = 50;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Polls `check` until it returns a truthy value, which it resolves with. */
export async function until(what, check, timeoutMs) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
        const value = await check();
        if (value)
            return value;
        if (Date.now() > deadline)
            throw new Error(`timed out after ${timeoutMs / 1000} s waiting for ${what}`);
        await pause(POLL_MS);
    }
}

/** The promise's outcome, or a failure once the time is up. */
export async function within(what, promise, timeoutMs) {
    let timer;
    const timeUp = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error(`timed out after ${timeoutMs / 1000} s waiting for ${what}`)), timeoutMs);
    });
    try {
        return await Promise.race([promise, timeUp]);
    } finally {
        clearTimeout(timer);
    }
}
