// The published Learn record: whole records, the counter, the conditional
// return to idle, and readers that never see a mix while writers publish.

#include "learn/SharedLearnSnapshot.h"

#include <gtest/gtest.h>
#include <thread>

TEST (SharedLearnSnapshot, PublicationsCountTwiceAndReadBackWhole)
{
    SharedLearnSnapshot shared;
    EXPECT_EQ (shared.read(), LearnSnapshot{});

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
    EXPECT_FALSE (shared.returnToIdleIfDone());
    EXPECT_EQ (shared.read(), measuring);

    auto done = measuring;
    done.learnState = 2;
    shared.publish (done);
    EXPECT_TRUE (shared.returnToIdleIfDone());

    auto idle = done;
    idle.learnState = 0;
    EXPECT_EQ (shared.read(), idle);
    EXPECT_EQ (shared.publishedLearnState(), 0);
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

    auto writer = [&] (int32_t base, bool tryOnly)
    {
        for (int32_t n = base; !stop.load(); n += 2)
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
        if (r.learnState != 0 && !(r.momentaryLUFS == v && r.shortTermLUFS == v && r.integratedLUFS == v &&
                                   r.samplePeakDBFS == v && r.learnElapsedSeconds == v))
            ++mixed;
    }

    stop = true;
    audio.join();
    message.join();
    EXPECT_EQ (mixed, 0);
    EXPECT_EQ (shared.sequence() % 2, 0u);
}
