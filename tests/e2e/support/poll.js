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
