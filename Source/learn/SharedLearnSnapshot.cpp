#include "SharedLearnSnapshot.h"

#include <thread>

bool SharedLearnSnapshot::tryClaim (uint32_t& claimed) noexcept
{
    auto current = learnSnapshotSeq.load (std::memory_order_relaxed);

    if ((current & 1u) != 0)
        return false;

    if (!learnSnapshotSeq.compare_exchange_strong (current, current + 1, std::memory_order_relaxed))
        return false;

    // Orders the odd count before the field stores, as a reader expects.
    std::atomic_thread_fence (std::memory_order_release);
    claimed = current;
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

bool SharedLearnSnapshot::tryPublish (const LearnSnapshot& record) noexcept
{
    uint32_t claimed = 0;

    if (!tryClaim (claimed))
        return false;

    writeFields (record);
    release (claimed, record.learnState);
    return true;
}

void SharedLearnSnapshot::publish (const LearnSnapshot& record) noexcept
{
    while (!tryPublish (record))
        std::this_thread::yield();
}

bool SharedLearnSnapshot::returnToIdleIfDone() noexcept
{
    uint32_t claimed = 0;

    while (!tryClaim (claimed))
        std::this_thread::yield();

    // Inside the claim the fields are ours: no other writer can change them.
    const auto isDone = fieldState.load (std::memory_order_relaxed) == LearnSnapshot::done;

    if (isDone)
        fieldState.store (LearnSnapshot::idle, std::memory_order_relaxed);

    release (claimed, fieldState.load (std::memory_order_relaxed));
    return isDone;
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
