#pragma once

#include "LearnSnapshot.h"
#include <atomic>

/** The Learn record that several threads publish and every other thread reads.

    A sequence counter guards the seven fields: it is odd while a writer copies
    them, and a reader retries until it has copied one whole publication.

    Writers may live on the audio thread, the message thread and a host thread.
    They claim the counter with a compare-exchange (even to odd), so two writers
    can never interleave their stores, and each sees the record its predecessor
    left. Only publish() waits for the claim; everything the audio thread may
    call tries once and never waits.
*/
class SharedLearnSnapshot
{
public:
    /** Publishes the record unless another writer is inside; never blocks.
        @returns false when the record was not published. */
    bool tryPublish (const LearnSnapshot& record) noexcept;

    /** Publishes the record, waiting out any writer that is inside. Not for the audio thread. */
    void publish (const LearnSnapshot& record) noexcept;

    /** A value that Learn set was changed from outside: a done record that is
        published now becomes idle, its other fields kept. Never waits: when
        another writer is inside, the return is deferred to
        finishDeferredReturnToIdle().
        @returns true when it published the idle record at once. */
    bool returnToIdleIfDone() noexcept;

    /** Finishes a deferred return to idle, if one waits, but only while the done
        record it was meant for is still published: never a later done record,
        nor a measuring one. Never waits: when another writer is inside, the
        return stays deferred.
        @returns true when it published the idle record. */
    bool finishDeferredReturnToIdle() noexcept;

    /** A consistent copy of the last publication; retries, never locks. */
    LearnSnapshot read() const noexcept;

    /** The learnState of the last publication, outside the counter (relaxed). */
    int32_t publishedLearnState() const noexcept { return learnState.load (std::memory_order_relaxed); }

    /** The counter itself: even when no writer is inside; 2n after n publications. */
    uint32_t sequence() const noexcept { return learnSnapshotSeq.load (std::memory_order_relaxed); }

private:
    bool tryClaim (uint32_t& seen) noexcept;
    void writeFields (const LearnSnapshot& record) noexcept;
    void release (uint32_t claimed, int32_t stateAfter) noexcept;
    void withdraw (uint32_t claimed) noexcept;
    bool endDoneRecordPublishedBy (uint32_t claimed, uint32_t count) noexcept;
    void deferReturnToIdle (uint32_t seen) noexcept;

    std::atomic<uint32_t> learnSnapshotSeq{ 0 };
    std::atomic<int32_t> fieldState{ LearnSnapshot::idle };
    std::atomic<int32_t> fieldConfidence{ 0 };
    std::atomic<float> fieldMomentary{ -100.0f };
    std::atomic<float> fieldShortTerm{ -100.0f };
    std::atomic<float> fieldIntegrated{ -100.0f };
    std::atomic<float> fieldPeak{ -100.0f };
    std::atomic<float> fieldElapsed{ 0.0f };
    std::atomic<int32_t> learnState{ LearnSnapshot::idle };

    /** The count at which the done record now published was published. Written inside a claim. */
    std::atomic<uint32_t> doneRecordCount{ 0 };

    /** A deferred return to idle: a flag bit above the count its change saw
        (the done records published by then are the ones it ends); 0 when none waits. */
    std::atomic<uint64_t> deferredReturnToIdle{ 0 };

    // Tests hold a writer inside the record to meet the deferred return.
    friend struct SharedLearnSnapshotProbe;
};
