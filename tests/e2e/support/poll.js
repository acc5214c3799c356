// Waiting on a condition rather than for a time: a value is read again and again until it
// passes its check, so a slow machine only makes a step take longer.
const POLL_INTERVAL_MS = 100;

/** Resolves with the first value of read() that passes check; a read that throws counts as a
    failed check. After timeoutMs, rejects naming what was awaited and the last value read. */
export async function pollUntil(read, check, timeoutMs, what) {
    const deadline = Date.now() + timeoutMs;
    let last;
    for (;;) {
        try {
            last = await read();
            if (check(last))
                return last;
        } catch (error) {
            last = error.message;
        }
        if (Date.now() > deadline)
            throw new Error(`${what} stayed ${JSON.stringify(last)}`);
        await new Promise((resolve) => setTimeout(resolve, POLL_INTERVAL_MS));
    }
}

/** Resolves with the first truthy value of check(). */
export function until(what, check, timeoutMs) {
    return pollUntil(check, Boolean, timeoutMs, what);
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
