// Host automation reaches the plug-in inside the VST3 process() call: the
// framework's client sets the parameters there, so the parameter listeners run
// on the audio thread. The built bundle is driven here by a host of the SDK's
// interfaces alone, with every call of its audio thread counted, while Learn's
// record is done and another thread keeps writing it.

#include "AllocationWatch.h"
#include "HostParameterChanges.h"
#include "RealtimeCallCounter.h"
#include "SdkHostedInstance.h"
#include "learn/SharedLearnSnapshotProbe.h"
#include "processor/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockFrames = 512;
constexpr int kWarmUpBlocks = 16;
constexpr int kFrameworkBlocks = 200;
constexpr int kCountedBlocks = 20000;
constexpr double kLearnSeconds = 2.0;
constexpr auto kFinishDeadline = std::chrono::seconds (30);

struct Tally
{
    int64_t heapCalls = 0, uncontendedLocks = 0, waits = 0, sleeps = 0, yields = 0;
    int64_t mostLocksInABlock = 0;

    void add (const RealtimeCallCounter& block)
    {
        heapCalls += block.heapCalls();
        uncontendedLocks += block.uncontendedLocks();
        waits += block.waits();
        sleeps += block.sleeps();
        yields += block.yields();
        mostLocksInABlock = std::max (mostLocksInABlock, block.uncontendedLocks());
    }
};

/** Trim and gain offset automated every block, each moving between two values. */
class TrimAndGainOffsetAutomation
{
public:
    explicit TrimAndGainOffsetAutomation (const SdkHostedInstance& instance)
        : changes ({ instance.parameterId (u"Trim"), instance.parameterId (u"Gain Offset") })
    {
    }

    HostParameterChanges& forBlock (int block) noexcept
    {
        // Trim: -6 ... +6 dB; gain offset: -40 ... +40 dB; both by one or two dB.
        const auto up = block % 2 == 0;
        changes.setValue (0, up ? 7.0 / 12.0 : 5.0 / 12.0);
        changes.setValue (1, up ? 42.0 / 80.0 : 38.0 / 80.0);
        return changes;
    }

private:
    HostParameterChanges changes;
};
} // namespace

class HostedAutomation : public testing::Test
{
protected:
    void SetUp() override
    {
        // The plug-in offers no way but its page to start Learn, so the test takes
        // hold of the processor that the factory creates: the one allocation of its size.
        AllocationWatch watch (sizeof (LevrinAudioProcessor));
        instance = std::make_unique<SdkHostedInstance> (LEVRIN_BUILT_BUNDLE, kSampleRate, kBlockFrames);
        ASSERT_EQ (watch.matches(), 1);
        processor = static_cast<LevrinAudioProcessor*> (watch.lastMatch());

        automation = std::make_unique<TrimAndGainOffsetAutomation> (*instance);
        instance->start();
        process (kWarmUpBlocks, noChanges);
    }

    void process (int blocks, HostParameterChanges& changes)
    {
        for (int block = 0; block < blocks; ++block)
            ASSERT_EQ (instance->process (changes), Steinberg::kResultTrue);
    }

    /** Blocks on this thread, every call inside process() counted; automated unless told not to be. */
    Tally count (int blocks, bool automated = true)
    {
        Tally tally;

        for (int block = 0; block < blocks; ++block)
        {
            auto& changes = automated ? automation->forBlock (block) : noChanges;
            RealtimeCallCounter counter;
            instance->process (changes);
            tally.add (counter);
        }

        return tally;
    }

    /** A Learn run on the tone, finished by the bundle's own message thread. */
    void learnUntilDone()
    {
        processor->toggleLearn();
        process ((int) (kLearnSeconds * kSampleRate / kBlockFrames), noChanges);
        processor->toggleLearn();
        process (1, noChanges);

        const auto deadline = std::chrono::steady_clock::now() + kFinishDeadline;

        while (processor->readLearnSnapshot().learnState != LearnSnapshot::done &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        ASSERT_EQ (processor->readLearnSnapshot().learnState, LearnSnapshot::done);
    }

    std::unique_ptr<SdkHostedInstance> instance;
    LevrinAudioProcessor* processor = nullptr;
    HostParameterChanges noChanges{ {} };
    std::unique_ptr<TrimAndGainOffsetAutomation> automation;
};

TEST_F (HostedAutomation, NeitherAllocatesNorWaitsWhileAnotherThreadWritesTheDoneRecord)
{
    // Not one heap call in the whole process() call of the bundle, with or without automation.
    // The framework's own calls, made in every automated block while the record is idle, are the
    // processor's callback lock and each changed parameter's listener locks, all uncontended;
    // they also show that the counter sees the calls made inside the loaded module.
    const auto plain = count (kFrameworkBlocks, false);
    EXPECT_EQ (plain.heapCalls, 0);
    EXPECT_EQ (plain.waits + plain.sleeps + plain.yields, 0);

    const auto framework = count (kFrameworkBlocks);
    EXPECT_EQ (framework.heapCalls, 0);
    ASSERT_GT (framework.uncontendedLocks, 0);
    ASSERT_EQ (framework.waits + framework.sleeps + framework.yields, 0);

    learnUntilDone();
    auto& shared = LevrinProcessorProbe{ *processor }.publishedSnapshot();
    const auto done = shared.read();
    const auto sequenceBefore = shared.sequence();

    // As a Learn finish would, over and over: the record stays done, and the
    // audio thread's return to idle often meets this writer inside the record.
    std::atomic<bool> stop{ false };
    std::atomic<int64_t> writerPublications{ 0 };
    std::thread writer (
        [&]
        {
            while (! stop)
            {
                shared.publish (done);
                ++writerPublications;
            }
        });

    while (writerPublications == 0)
        std::this_thread::yield();

    const auto counted = count (kCountedBlocks);
    stop = true;
    writer.join();

    EXPECT_EQ (counted.waits, 0);
    EXPECT_EQ (counted.sleeps, 0);
    EXPECT_EQ (counted.yields, 0);
    EXPECT_EQ (counted.heapCalls, 0);
    EXPECT_LE (counted.mostLocksInABlock, framework.mostLocksInABlock);

    // Every other publication returned a done record to idle: the automation's
    // own returns, and those it deferred.
    const auto returnsToIdle = (int64_t) (shared.sequence() - sequenceBefore) / 2 - writerPublications;
    EXPECT_GT (returnsToIdle, 0);

    // A change that meets a writer inside the record is deferred; the next block ends the done
    // record that was published before the change.
    shared.publish (done);
    SharedLearnSnapshotProbe otherWriter{ shared };
    otherWriter.enter();
    count (1);
    EXPECT_TRUE (otherWriter.returnToIdleDeferred());
    otherWriter.leave();
    process (1, noChanges);

    auto idle = done;
    idle.learnState = LearnSnapshot::idle;
    EXPECT_EQ (shared.read(), idle);
    EXPECT_FALSE (otherWriter.returnToIdleDeferred());
}
