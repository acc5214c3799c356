// The audio path must neither allocate nor wait: processBlock runs on its own
// thread, with every call counted, over every block size from 1 to 4096 while
// Learn starts and stops, its finish runs on the message thread, and the
// parameters change both from another thread and between blocks on the
// audio thread itself, as a host's automation does.

#include "PluginProcessor.h"
#include "RealtimeCallCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace juce
{
// The framework's own step of its Linux message loop, which it does not export
// in a header: the message thread here dispatches as a host's would.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int largestBlockFrames = 4096;
constexpr int blocksPerLearnToggle = 97;
constexpr int blocksPerAutomationStep = 13;

struct Counted
{
    int64_t heapCalls = 0;
    int64_t blockingCalls = 0;
    juce::String firstOffence;
};

void setParameter (LevrinAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Moves every parameter the block reads through its range, step by step. */
void automationStep (LevrinAudioProcessor& processor, int step)
{
    setParameter (processor, "gain_offset", (float) (step % 81 - 40));
    setParameter (processor, "trim", (float) (step % 13 - 6));
    setParameter (processor, "phase_invert_l", (float) (step % 2));
    setParameter (processor, "phase_invert_r", (float) (step / 2 % 2));
    setParameter (processor, "channel_swap", (float) (step / 3 % 2));
    setParameter (processor, "mono_sum", (float) (step / 5 % 2));
    setParameter (processor, "ms_mode", (float) (step % 3));
    setParameter (processor, "measurement_mode", (float) (step / 7 % 2));
}

void fillProgramme (juce::AudioBuffer<float>& buffer, int64_t startFrame)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i,
                              (float) (0.5 * std::sin (0.0631 * (double) (startFrame + i) * (channel + 1))));
}

/** Processes one block of each size from 1 to 4096 frames on a new thread,
    counting only inside processBlock. */
Counted sweepBlockSizes (LevrinAudioProcessor& processor, int numChannels, std::atomic<bool>& finished)
{
    Counted counted;

    std::thread audioThread (
        [&]
        {
            juce::AudioBuffer<float> buffer (numChannels, largestBlockFrames);
            juce::MidiBuffer midi;
            int64_t position = 0;
            auto wasLearning = false;

            for (int frames = 1; frames <= largestBlockFrames; ++frames)
            {
                if (frames % blocksPerLearnToggle == 0)
                    processor.toggleLearn();
                if (frames % blocksPerAutomationStep == 0)
                    automationStep (processor, frames);

                buffer.setSize (numChannels, frames, false, false, true);
                fillProgramme (buffer, position);
                position += frames;

                const auto learnStops = wasLearning && !processor.learnActive.load();
                wasLearning = processor.learnActive.load();

                RealtimeCallCounter counter;
                processor.processBlock (buffer, midi);

                if ((counter.heapCalls() > 0 || counter.blockingCalls() > 0) &&
                    counted.firstOffence.isEmpty())
                    counted.firstOffence = "first in a block of " + juce::String (frames) + " frames" +
                                           (learnStops ? " in which Learn stops" : "");

                counted.heapCalls += counter.heapCalls();
                counted.blockingCalls += counter.blockingCalls();
            }

            finished = true;
        });

    std::thread automationThread (
        [&]
        {
            for (int step = 0; !finished; ++step)
                automationStep (processor, step);
        });

    // This thread is the message thread: it runs the Learn finishes as they arrive.
    while (!finished)
        juce::dispatchNextMessageOnSystemQueue (true);

    audioThread.join();
    automationThread.join();
    return counted;
}

class RealtimeSafety : public testing::TestWithParam<int>
{
};

TEST_P (RealtimeSafety, ProcessBlockNeitherAllocatesNorWaits)
{
    LevrinAudioProcessor processor;
    processor.prepareToPlay (sampleRate, largestBlockFrames);
    std::atomic<bool> finished{ false };

    const auto sequenceBefore = processor.learnSnapshotSequence();
    const auto counted = sweepBlockSizes (processor, GetParam(), finished);

    EXPECT_EQ (counted.heapCalls, 0) << counted.firstOffence;
    EXPECT_EQ (counted.blockingCalls, 0) << counted.firstOffence;

    // Learn did run: starts, hops and finishes published records.
    EXPECT_GT (processor.learnSnapshotSequence() - sequenceBefore,
               2u * (largestBlockFrames / blocksPerLearnToggle));
}

INSTANTIATE_TEST_SUITE_P (Buses, RealtimeSafety, testing::Values (2, 1),
                          [] (const testing::TestParamInfo<int>& info)
                          { return info.param == 2 ? std::string ("Stereo") : std::string ("Mono"); });
} // namespace
