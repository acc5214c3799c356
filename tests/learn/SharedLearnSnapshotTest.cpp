// The published Learn record: whole records, the counter, the conditional
// return to idle (at once, or deferred past another writer), and readers that
// never see a mix while writers publish.

#include "learn/SharedLearnSnapshotProbe.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

// Each publication advances the counter by two, so a tryPublish and a publish on a fresh record
// leave it at 4.
TEST (SharedLearnSnapshot, PublicationsCountTwiceAndReadBackWhole)
{
    SharedLearnSnapshot shared;
    EXPECT_EQ (shared.read(), LearnSnapshot{});

    // learnState 1 is the measuring state.
    const LearnSnapshot measuring{ 1, 2, -20.5f, -21.0f, -22.0f, -3.0f, 7.5f };
    EXPECT_TRUE (shared.tryPublish (measuring));
    shared.publish (measuring);
    EXPECT_EQ (shared.sequence(), 4u);
    EXPECT_EQ (shared.read(), measuring);
    EXPECT_EQ (shared.publishedLearnState(), 1);
}

TEST (SharedLearnSnapshot, ReturnToIdleOnlyFromDoneKeepingTheOtherFields)
{
    SharedLearnSnapshot shared;
    const LearnSnapshot measuring{ 1, 3, -20.0f, -20.0f, -20.0f, -1.0f, 30.0f };
    shared.publish (measuring);
    // Only a done record, learnState 2, returns to idle. From measuring the call returns false.
    EXPECT_FALSE (shared.returnToIdleIfDone());
    EXPECT_EQ (shared.read(), measuring);
    // Nothing changed, so nothing was published.
    EXPECT_EQ (shared.sequence(), 2u);

    auto done = measuring;
    done.learnState = 2;
    shared.publish (done);
    // From done it sets learnState to 0 and keeps every other field, which is how idle is built
    // below.
    EXPECT_TRUE (shared.returnToIdleIfDone());

    auto idle = done;
    idle.learnState = 0;
    EXPECT_EQ (shared.read(), idle);
    EXPECT_EQ (shared.publishedLearnState(), 0);
}

namespace
{
const LearnSnapshot kDone{ 2, 3, -20.0f, -21.0f, -18.0f, -6.0f, 12.0f };
const LearnSnapshot kNewerDone{ 2, 0, -30.0f, -31.0f, -28.0f, -9.0f, 4.0f };
const LearnSnapshot kMeasuring{ 1, 1, -25.0f, -26.0f, -27.0f, -7.0f, 0.5f };

LearnSnapshot idleFrom (LearnSnapshot record)
{
    record.learnState = 0;
    return record;
}
} // namespace

TEST (SharedLearnSnapshot, DeferredReturnToIdleEndsOnlyTheDoneRecordItsChangeSaw)
{
    struct Case
    {
        const char* what;
        std::vector<LearnSnapshot> publishedMeanwhile;
        LearnSnapshot expected;
    };

    // A deferred return ends the record only while it is still the done record the change saw. Any
    // publication made meanwhile stands, whether it is done or measuring.
    const Case cases[] = {
        { "nothing published meanwhile", {}, idleFrom (kDone) },
        { "a newer finish published its done record", { kNewerDone }, kNewerDone },
        { "a new run published a measuring record", { kMeasuring }, kMeasuring },
        { "a new run and its finish", { kMeasuring, kNewerDone }, kNewerDone },
    };

    for (const auto& c : cases)
    {
        SharedLearnSnapshot shared;
        SharedLearnSnapshotProbe otherWriter{ shared };
        shared.publish (kDone);

        // The probe claims the record, so returnToIdleIfDone finds another writer inside, changes
        // nothing and leaves the return deferred.
        otherWriter.enter();
        EXPECT_FALSE (shared.returnToIdleIfDone()) << c.what;
        otherWriter.leave();
        EXPECT_EQ (shared.read(), kDone) << c.what;

        for (const auto& record : c.publishedMeanwhile)
            shared.publish (record);

        // The result is true exactly when the call turned the record idle.
        EXPECT_EQ (shared.finishDeferredReturnToIdle(), c.expected.learnState == 0) << c.what;
        EXPECT_EQ (shared.read(), c.expected) << c.what;
        EXPECT_EQ (shared.publishedLearnState(), c.expected.learnState) << c.what;
    }
}

TEST (SharedLearnSnapshot, DeferredReturnToIdleOutlastsAWriterThatHoldsOffItsFinish)
{
    SharedLearnSnapshot shared;
    SharedLearnSnapshotProbe otherWriter{ shared };
    shared.publish (kDone);

    otherWriter.enter();
    shared.returnToIdleIfDone();
    // While the writer is still inside, the deferral cannot finish, but it stays pending rather
    // than being dropped.
    EXPECT_FALSE (shared.finishDeferredReturnToIdle());
    otherWriter.leave();

    EXPECT_TRUE (shared.finishDeferredReturnToIdle());
    EXPECT_EQ (shared.read(), idleFrom (kDone));
    // Nothing waits any more: a later done record stays.
    shared.publish (kNewerDone);
    EXPECT_FALSE (shared.finishDeferredReturnToIdle());
    EXPECT_EQ (shared.read(), kNewerDone);
}

TEST (SharedLearnSnapshot, OfTwoDeferredReturnsToIdleTheLaterStands)
{
    SharedLearnSnapshot shared;
    SharedLearnSnapshotProbe otherWriter{ shared };
    shared.publish (kDone);

    otherWriter.enter();
    shared.returnToIdleIfDone();
    otherWriter.leave();
    // The first deferral saw kDone, so on its own it would leave this newer record alone.
    shared.publish (kNewerDone);

    // A second change saw the newer done record, and also met a writer.
    otherWriter.enter();
    shared.returnToIdleIfDone();
    otherWriter.leave();

    // The second deferral replaced the first. It saw kNewerDone, so that record is the one that
    // turns idle.
    EXPECT_TRUE (shared.finishDeferredReturnToIdle());
    EXPECT_EQ (shared.read(), idleFrom (kNewerDone));
}

TEST (SharedLearnSnapshot, ConcurrentWritersNeverLetAReaderSeeAMix)
{
    // Every record written has all fields derived from one counter value, so a
    // mixed record is one whose fields disagree.
    SharedLearnSnapshot shared;
    std::atomic<bool> stop{ false };

    auto recordFor = [] (int32_t n)
    {
        const auto v = (float) n;
        return LearnSnapshot{ 1, n, v, v, v, v, v };
    };

    // The audio thread writes odd values with tryPublish, which may skip a write while the other
    // writer holds the record. The message thread writes even values with publish.
    auto writer = [&] (int32_t base, bool tryOnly)
    {
        for (int32_t n = base; ! stop.load(); n += 2)
        {
            if (tryOnly)
                shared.tryPublish (recordFor (n));
            else
                shared.publish (recordFor (n));
        }
    };

    std::thread audio (writer, 1, true), message (writer, 2, false);
    int mixed = 0;

    for (int i = 0; i < 200000; ++i)
    {
        const auto r = shared.read();
        const auto v = (float) r.learnConfidence;
        // Records with learnState 0 are skipped, since neither writer produces one; every other
        // record must have all five values equal to its confidence.
        if (r.learnState != 0 && ! (r.momentaryLUFS == v && r.shortTermLUFS == v && r.integratedLUFS == v &&
                                    r.samplePeakDBFS == v && r.learnElapsedSeconds == v))
            ++mixed;
    }

    stop = true;
    audio.join();
    message.join();
    EXPECT_EQ (mixed, 0);
    // An even counter after both writers have joined means no publication was left half done.
    EXPECT_EQ (shared.sequence() % 2, 0u);
}
