#pragma once

#include "LearnSnapshot.h"
#include <atomic>

/** The Learn record that several threads publish and every other thread reads.

    A sequence counter guards the seven fields: it is odd while a writer copies
    them, and a reader retries until it has copied one whole publication.

    Writers may live on the audio thread, the message thread and a host thread.
    They claim the counter with a compare-exchange (even to odd), so two writers
    can never interleave their stores. The audio thread never waits for the
    claim: tryPublish() gives up when another writer is inside, and the caller
    publishes again later. Other threads spin for the few stores a writer needs.
*/
class SharedLearnSnapshot
{
public:
    /** Publishes the record unless another writer is inside; never blocks.
        @returns false when the record was not published. */
    bool tryPublish (const LearnSnapshot& record) noexcept;

    /** Publishes the record, waiting out any writer that is inside. Not for the audio thread. */
    void publish (const LearnSnapshot& record) noexcept;

    /** Publishes the current record again with learnState idle, but only if it
        is done at that moment. Not for the audio thread.
        @returns true when the state moved from done to idle. */
    bool returnToIdleIfDone() noexcept;

    /** A consistent copy of the last publication; retries, never locks. */
    LearnSnapshot read() const noexcept;

    /** The learnState of the last publication, outside the counter (relaxed). */
    int32_t publishedLearnState() const noexcept { return learnState.load (std::memory_order_relaxed); }

    /** The counter itself: even when no writer is inside; 2n after n publications. */
    uint32_t sequence() const noexcept { return learnSnapshotSeq.load (std::memory_order_relaxed); }

private:
    bool tryClaim (uint32_t& claimed) noexcept;
    void writeFields (const LearnSnapshot& record) noexcept;
    void release (uint32_t claimed, int32_t stateAfter) noexcept;

    std::atomic<uint32_t> learnSnapshotSeq{ 0 };
    std::atomic<int32_t> fieldState{ LearnSnapshot::idle };
    std::atomic<int32_t> fieldConfidence{ 0 };
    std::atomic<float> fieldMomentary{ -100.0f };
    std::atomic<float> fieldShortTerm{ -100.0f };
    std::atomic<float> fieldIntegrated{ -100.0f };
    std::atomic<float> fieldPeak{ -100.0f };
    std::atomic<float> fieldElapsed{ 0.0f };
    std::atomic<int32_t> learnState{ LearnSnapshot::idle };
};
