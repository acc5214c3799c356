#include "SharedLearnSnapshot.h"

#include <thread>

namespace
{
constexpr uint64_t kNoDeferredReturn = 0;
constexpr uint64_t kDeferredReturnFlag = uint64_t{ 1 } << 32;

/** Whether count a comes after count b, across the counter's wrap. */
bool isLater (uint32_t a, uint32_t b) noexcept
{
    return (int32_t) (a - b) > 0;
}
} // namespace

bool SharedLearnSnapshot::tryClaim (uint32_t& seen) noexcept
{
    seen = learnSnapshotSeq.load (std::memory_order_relaxed);

    if ((seen & 1u) != 0)
        return false;

    // Acquire pairs with the previous writer's release: this writer sees the
    // record and the counts that writer left.
    auto expected = seen;
    if (! learnSnapshotSeq.compare_exchange_strong (expected, seen + 1, std::memory_order_acquire,
                                                    std::memory_order_relaxed))
        return false;

    // Orders the odd count before the field stores, as a reader expects.
    std::atomic_thread_fence (std::memory_order_release);
    return true;
}

void SharedLearnSnapshot::writeFields (const LearnSnapshot& record) noexcept
{
    fieldState.store (record.learnState, std::memory_order_relaxed);
    fieldConfidence.store (record.learnConfidence, std::memory_order_relaxed);
    fieldMomentary.store (record.momentaryLUFS, std::memory_order_relaxed);
    fieldShortTerm.store (record.shortTermLUFS, std::memory_order_relaxed);
    fieldIntegrated.store (record.integratedLUFS, std::memory_order_relaxed);
    fieldPeak.store (record.samplePeakDBFS, std::memory_order_relaxed);
    fieldElapsed.store (record.learnElapsedSeconds, std::memory_order_relaxed);
}

void SharedLearnSnapshot::release (uint32_t claimed, int32_t stateAfter) noexcept
{
    // Stored while the claim is held, so writers agree on it.
    learnState.store (stateAfter, std::memory_order_relaxed);
    learnSnapshotSeq.store (claimed + 2, std::memory_order_release);
}

void SharedLearnSnapshot::withdraw (uint32_t claimed) noexcept
{
    // Nothing was written: the count goes back, and a copy a reader took
    // across the claim is still one whole publication.
    learnSnapshotSeq.store (claimed, std::memory_order_release);
}

bool SharedLearnSnapshot::tryPublish (const LearnSnapshot& record) noexcept
{
    uint32_t claimed = 0;

    if (! tryClaim (claimed))
        return false;

    writeFields (record);

    if (record.learnState == LearnSnapshot::done)
        doneRecordCount.store (claimed + 2, std::memory_order_relaxed);

    release (claimed, record.learnState);
    return true;
}

void SharedLearnSnapshot::publish (const LearnSnapshot& record) noexcept
{
    while (! tryPublish (record))
        std::this_thread::yield();
}

bool SharedLearnSnapshot::endDoneRecordPublishedBy (uint32_t claimed, uint32_t count) noexcept
{
    // Inside the claim the fields are ours: no other writer can change them.
    const auto ends = fieldState.load (std::memory_order_relaxed) == LearnSnapshot::done &&
                      ! isLater (doneRecordCount.load (std::memory_order_relaxed), count);

    if (! ends)
    {
        withdraw (claimed);
        return false;
    }

    fieldState.store (LearnSnapshot::idle, std::memory_order_relaxed);
    release (claimed, LearnSnapshot::idle);
    return true;
}

void SharedLearnSnapshot::deferReturnToIdle (uint32_t seen) noexcept
{
    auto waiting = deferredReturnToIdle.load (std::memory_order_relaxed);

    // Of two deferred returns the later one stands: it ends every record the earlier one would.
    while (waiting == kNoDeferredReturn || isLater (seen, (uint32_t) waiting))
        if (deferredReturnToIdle.compare_exchange_weak (waiting, kDeferredReturnFlag | seen,
                                                        std::memory_order_relaxed))
            return;
}

bool SharedLearnSnapshot::returnToIdleIfDone() noexcept
{
    uint32_t seen = 0;

    if (tryClaim (seen))
        return endDoneRecordPublishedBy (seen, seen);

    deferReturnToIdle (seen);
    return false;
}

bool SharedLearnSnapshot::finishDeferredReturnToIdle() noexcept
{
    if (deferredReturnToIdle.load (std::memory_order_relaxed) == kNoDeferredReturn)
        return false;

    const auto request = deferredReturnToIdle.exchange (kNoDeferredReturn, std::memory_order_relaxed);

    if (request == kNoDeferredReturn)
        return false;

    const auto seen = (uint32_t) request;
    uint32_t claimed = 0;

    if (tryClaim (claimed))
        return endDoneRecordPublishedBy (claimed, seen);

    deferReturnToIdle (seen);
    return false;
}

LearnSnapshot SharedLearnSnapshot::read() const noexcept
{
    for (;;)
    {
        const auto before = learnSnapshotSeq.load (std::memory_order_acquire);

        LearnSnapshot copy;
        copy.learnState = fieldState.load (std::memory_order_relaxed);
        copy.learnConfidence = fieldConfidence.load (std::memory_order_relaxed);
        copy.momentaryLUFS = fieldMomentary.load (std::memory_order_relaxed);
        copy.shortTermLUFS = fieldShortTerm.load (std::memory_order_relaxed);
        copy.integratedLUFS = fieldIntegrated.load (std::memory_order_relaxed);
        copy.samplePeakDBFS = fieldPeak.load (std::memory_order_relaxed);
        copy.learnElapsedSeconds = fieldElapsed.load (std::memory_order_relaxed);

        std::atomic_thread_fence (std::memory_order_acquire);
        const auto after = learnSnapshotSeq.load (std::memory_order_relaxed);

        if ((before & 1u) == 0 && before == after)
            return copy;
    }
}
