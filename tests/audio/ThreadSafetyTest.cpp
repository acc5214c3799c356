// Stress tests of the values that cross threads, meant to run under
// ThreadSanitizer: the shared Learn record with several writers at once, and
// the whole processor with its audio thread running while other threads
// automate, save and restore state, switch Learn and read the record.

#include "PluginProcessor.h"
#include "learn/SharedLearnSnapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace juce
{
// The framework's own step of its Linux message loop, which it does not export
// in a header: the test's message thread dispatches as a host's would.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
//==============================================================================
// Every field of a stress record is derived from one serial number, so a copy
// that mixes two publications shows at once. Serials stay below 2^20, where
// every derived value is exact in a float.
LearnSnapshot stressRecord (int32_t serial, int32_t learnState)
{
    LearnSnapshot record;
    record.learnState = learnState;
    record.learnConfidence = serial;
    record.momentaryLUFS = (float) serial;
    record.shortTermLUFS = -(float) serial;
    record.integratedLUFS = (float) serial + 0.5f;
    record.samplePeakDBFS = 2.0f * (float) serial;
    record.learnElapsedSeconds = (float) serial + 0.25f;
    return record;
}

bool isOnePublication (const LearnSnapshot& record)
{
    // The return to idle republishes a record with only its state changed.
    return stressRecord (record.learnConfidence, record.learnState) == record && record.learnState >= 0 &&
           record.learnState <= LearnSnapshot::done;
}

TEST (SharedLearnSnapshotStress, ReadersOnlyEverSeeWholePublicationsOfConcurrentWriters)
{
    constexpr int publicationsPerWriter = 20000;
    constexpr int numReaders = 2;

    SharedLearnSnapshot shared;
    std::atomic<int> writersRunning{ 3 };
    std::atomic<int64_t> publications{ 0 };
    std::atomic<int64_t> mixedReads{ 0 };

    auto writer = [&] (int firstSerial, auto publishOne)
    {
        return std::thread (
            [&, firstSerial, publishOne]
            {
                for (int i = 0; i < publicationsPerWriter; ++i)
                    publications += publishOne (firstSerial + 4 * i);
                --writersRunning;
            });
    };

    std::vector<std::thread> threads;
    // As the audio thread publishes: never waits, gives up when another writer
    // is inside; first it finishes a return to idle that a listener deferred.
    threads.push_back (writer (1,
                               [&] (int serial)
                               {
                                   return (int) shared.finishDeferredReturnToIdle() +
                                          (int) shared.tryPublish (
                                              stressRecord (serial, LearnSnapshot::measuring));
                               }));
    // As the Learn finish publishes the done record.
    threads.push_back (writer (2,
                               [&] (int serial)
                               {
                                   shared.publish (stressRecord (serial, LearnSnapshot::done));
                                   return 1;
                               }));
    // As a parameter listener returns a done record to idle, or defers that
    // when another writer is inside.
    threads.push_back (writer (3, [&] (int) { return (int) shared.returnToIdleIfDone(); }));

    for (int r = 0; r < numReaders; ++r)
        threads.emplace_back (
            [&]
            {
                while (writersRunning > 0)
                    if (! isOnePublication (shared.read()))
                        ++mixedReads;
            });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (mixedReads, 0);
    EXPECT_TRUE (isOnePublication (shared.read()));
    // No publication was lost or torn: each one moved the counter by exactly two.
    EXPECT_EQ (shared.sequence(), 2u * (uint32_t) publications.load());
    EXPECT_EQ (shared.publishedLearnState(), shared.read().learnState);
}

//==============================================================================
constexpr double sampleRate = 48000.0;
constexpr int blockFrames = 480;
constexpr auto stressDuration = std::chrono::seconds (3);

/** What every measuring record of one Learn run satisfies as a whole: the
    start record is the reset record, and every hop record after it has a
    confidence, a peak and an elapsed time (the stress programme is never silent). */
bool isWholeMeasuringRecord (const LearnSnapshot& record)
{
    const auto isStartRecord =
        record == LearnSnapshot{ LearnSnapshot::measuring, 0, -100.0f, -100.0f, -100.0f, -100.0f, 0.0f };
    const auto isHopRecord = record.learnConfidence >= 1 && record.learnConfidence <= 3 &&
                             record.learnElapsedSeconds > 0.0f && record.samplePeakDBFS > -100.0f &&
                             (record.learnConfidence == 1 || record.learnElapsedSeconds >= 5.0f);
    return isStartRecord || isHopRecord;
}

void setParameter (LevrinAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

TEST (ProcessorStress, AudioAutomationStateLearnAndReadersRunTogether)
{
    LevrinAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockFrames);

    std::atomic<bool> stop{ false };
    std::atomic<int64_t> brokenRecords{ 0 };
    int64_t doneReads = 0;
    std::vector<std::thread> threads;

    // The host's audio thread; now and then it deactivates and reactivates the
    // processor between blocks, as a host does on its own thread.
    threads.emplace_back (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockFrames);
            juce::MidiBuffer midi;

            for (int64_t block = 0; ! stop; ++block)
            {
                for (int i = 0; i < blockFrames; ++i)
                {
                    const auto sample = (float) (0.3 * std::sin (0.05 * (double) (block * blockFrames + i)));
                    buffer.setSample (0, i, sample);
                    buffer.setSample (1, i, -sample);
                }

                processor.processBlock (buffer, midi);

                if (block % 1500 == 1499)
                {
                    processor.releaseResources();
                    processor.prepareToPlay (sampleRate, blockFrames);
                }
            }
        });

    // Two automation threads, so that two returns to idle can meet.
    for (const auto* id : { "gain_offset", "trim" })
        threads.emplace_back (
            [&, id]
            {
                for (int step = 0; ! stop; ++step)
                {
                    setParameter (processor, id, (float) (step % 7 - 3));
                    std::this_thread::sleep_for (std::chrono::microseconds (300));
                }
            });

    // A host thread saving and restoring the state.
    threads.emplace_back (
        [&]
        {
            while (! stop)
            {
                juce::MemoryBlock state;
                processor.getStateInformation (state);
                processor.setStateInformation (state.getData(), (int) state.getSize());
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });

    // A reader elsewhere, as a host's or a page's timer.
    threads.emplace_back (
        [&]
        {
            while (! stop)
            {
                const auto record = processor.readLearnSnapshot();
                if (record.learnState == LearnSnapshot::measuring && ! isWholeMeasuringRecord (record))
                    ++brokenRecords;
            }
        });

    // This thread is the message thread: it switches Learn, runs the finishes
    // as they arrive and reads the record and the levels as the editor does.
    const auto until = std::chrono::steady_clock::now() + stressDuration;
    for (int round = 0; std::chrono::steady_clock::now() < until; ++round)
    {
        if (round % 40 == 0)
            processor.toggleLearn();

        juce::dispatchNextMessageOnSystemQueue (true);

        const auto record = processor.readLearnSnapshot();
        if (record.learnState == LearnSnapshot::measuring && ! isWholeMeasuringRecord (record))
            ++brokenRecords;
        if (record.learnState == LearnSnapshot::done)
            ++doneReads;

        EXPECT_TRUE (std::isfinite (processor.momentaryLufsIn.load()) &&
                     std::isfinite (processor.outputPeakL.load()));
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    stop = true;
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (brokenRecords, 0);
    // Learn runs were finished while everything else went on.
    EXPECT_GT (doneReads, 0);
}
} // namespace
