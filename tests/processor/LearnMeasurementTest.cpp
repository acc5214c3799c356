// Learn while it measures: the records it publishes hop by hop, the gated
// integrated loudness, confidence, and how starts interact with preparation
// and with a finish that has not run yet.

#include "ProcessorFixture.h"
#include "dsp/Loudness.h"

namespace
{
// Inverts the loudness formula: subtracts the offset and turns the remaining decibels into the
// mean-square power that reads back as `lufs`.
double powerOfLufs (double lufs)
{
    return std::pow (10.0, (lufs - Loudness::kOffsetDB) / 10.0);
}

// Fills slots in order, e.g. {{-20, 50}, {-40, 50}} writes slots 0 to 99 and sets the count to
// 100, while an empty list leaves it 0. operator[] does not grow the vector, so it must already be
// large enough.
void fillHistory (ProcessorRig& rig, std::initializer_list<std::pair<double, int>> blocksAtLufs)
{
    int index = 0;
    for (const auto& [lufs, count] : blocksAtLufs)
        for (int i = 0; i < count; ++i)
            rig.probe.gatingBlocks()[(size_t) index++] = powerOfLufs (lufs);
    rig.probe.gatingBlockCount() = index;
}

// The one silent frame lets the processor see the toggle and publish the start record before the
// test feeds its own audio.
void startLearn (ProcessorRig& rig)
{
    rig.processor.toggleLearn();
    rig.run (constant (0.0f), 1);
}
} // namespace

TEST (LearnMeasurement, StartPublishesMeasuringAndTheThirdHopHasNoBlockYet)
{
    ProcessorRig rig;
    rig.run (sine (997.0, 48000.0, 0.5), rig.seconds (1.0));

    rig.processor.toggleLearn();
    juce::AudioBuffer<float> one (2, 1);
    one.clear();
    juce::MidiBuffer midi;
    rig.processor.processBlock (one, midi);
    EXPECT_EQ (rig.processor.readLearnSnapshot(), (LearnSnapshot{ 1, 0, -100, -100, -100, -100, 0 }));

    // With the single frame above this is 3 × 4800 frames, three 0.1 s hops. Momentary needs four,
    // so every loudness field still reads -100, while the 0.5 peak already shows as 20·log10(0.5)
    // ≈ -6.02 dBFS.
    rig.run (sine (997.0, 48000.0, 0.5), 3 * 4800 - 1, 480);
    const auto record = rig.processor.readLearnSnapshot();
    EXPECT_EQ (record.learnState, 1);
    EXPECT_EQ (record.learnConfidence, 1);
    EXPECT_EQ (record.momentaryLUFS, -100.0f);
    EXPECT_EQ (record.shortTermLUFS, -100.0f);
    EXPECT_EQ (record.integratedLUFS, -100.0f);
    EXPECT_NEAR (record.samplePeakDBFS, -6.02f, 0.01f);
    EXPECT_EQ (record.learnElapsedSeconds, 0.3f);
}

TEST (LearnMeasurement, FullScaleSineOnTheLeftReadsMinus3Lufs)
{
    ProcessorRig rig;
    const auto input = sine (997.0, 48000.0, 1.0, false);
    rig.run (input, rig.seconds (1.0));
    startLearn (rig);
    rig.run (input, rig.seconds (3.0), 512);

    const auto record = rig.processor.readLearnSnapshot();
    EXPECT_NEAR (record.momentaryLUFS, -3.01f, 0.01f);
    EXPECT_NEAR (record.shortTermLUFS, -3.01f, 0.01f);
    EXPECT_NEAR (record.integratedLUFS, -3.01f, 0.01f);
    EXPECT_NEAR (record.samplePeakDBFS, 0.0f, 0.01f);
}

TEST (LearnMeasurement, SilenceStoresBlocksAndConfidenceRisesWithTime)
{
    ProcessorRig rig;
    startLearn (rig);

    struct Step
    {
        double untilSeconds;
        int confidence;
    };

    // Block 50 arrives at hop 53 (5.3 s); 15 s gives high confidence.
    for (const auto& step : { Step{ 5.2, 1 }, Step{ 5.3, 2 }, Step{ 14.9, 2 }, Step{ 15.0, 3 } })
    {
        // Runs only the gap from the current position to each step's time, e.g. 5.2 s and then 0.1
        // s more, so the four steps form one continuous run.
        rig.run (constant (0.0f), rig.seconds (step.untilSeconds) - rig.position, 4800);
        const auto record = rig.processor.readLearnSnapshot();
        EXPECT_EQ (record.learnConfidence, step.confidence) << step.untilSeconds;
        EXPECT_EQ (record.momentaryLUFS, -100.0f);
        EXPECT_EQ (record.integratedLUFS, -100.0f);
        EXPECT_EQ (record.samplePeakDBFS, -100.0f);
    }
}

TEST (LearnMeasurement, GatedIntegratedLoudness)
{
    struct Case
    {
        const char* what;
        std::initializer_list<std::pair<double, int>> history;
        double expected;
    };

    // These fit the -70 LUFS absolute and 10 LU relative gates. Halves at -20 and -40 average
    // about -23, which puts the gate near -33, so only the -20 blocks count. Halves at -64 and -73
    // average about -66.5, whose relative gate lies below -70, so the absolute gate alone drops
    // the -73 blocks.
    const Case cases[] = {
        { "quiet half fails the relative gate", { { -20.0, 50 }, { -40.0, 50 } }, -20.0 },
        { "relative gate below the absolute gate", { { -64.0, 30 }, { -73.0, 30 } }, -64.0 },
        { "everything below the absolute gate", { { -75.0, 40 } }, -100.0 },
        { "steady programme", { { -23.0, 100 } }, -23.0 },
        { "empty history", {}, -100.0 },
    };

    for (const auto& c : cases)
    {
        // A fresh rig per case, so no history carries over from the previous one.
        ProcessorRig rig;
        fillHistory (rig, c.history);
        EXPECT_NEAR (rig.processor.computeIntegratedLoudness(), c.expected, 1e-9) << c.what;
    }
}

TEST (LearnMeasurement, HistoryHoldsTheFirst4000BlocksAndOtherReadingsGoOn)
{
    // A low rate keeps 400 s of audio cheap: hop 100 frames at 1 kHz.
    ProcessorRig rig (1000.0, 1000);
    startLearn (rig);
    // At 10 hops a second, 420 s would give 4200 blocks, so the last 200 are not stored. The
    // second part is 20 dB quieter (0.05 against 0.5).
    rig.run (sine (100.0, 1000.0, 0.5), rig.seconds (300.0), 1000);
    rig.run (sine (100.0, 1000.0, 0.05), rig.seconds (120.0), 1000);

    EXPECT_EQ (rig.probe.gatingBlockCount(), 4000);
    const auto record = rig.processor.readLearnSnapshot();
    EXPECT_NEAR (record.learnElapsedSeconds, 420.0f, 0.01f);
    EXPECT_LT (record.momentaryLUFS, record.integratedLUFS - 15.0f) << "momentary follows the quiet end";
}

TEST (LearnMeasurement, PreparationDuringARunRestartsIt)
{
    ProcessorRig rig;
    startLearn (rig);
    rig.run (constant (0.5f), rig.seconds (2.0));

    // Preparing while Learn is on starts the run over: the next frame shows the empty start record
    // again.
    rig.processor.prepareToPlay (48000.0, 512);
    rig.run (constant (0.5f), 1);
    EXPECT_EQ (rig.processor.readLearnSnapshot(), (LearnSnapshot{ 1, 0, -100, -100, -100, -100, 0 }));
}

TEST (LearnMeasurement, OnAndOffBetweenTwoBlocksIsNeverSeen)
{
    ProcessorRig rig;
    // Both toggles land before any block, so no run starts, nothing is published and nothing is
    // left to finish.
    rig.processor.toggleLearn();
    rig.processor.toggleLearn();
    rig.run (constant (0.5f), rig.seconds (1.0));

    EXPECT_EQ (rig.processor.learnSnapshotSequence(), 0u);
    EXPECT_FALSE (rig.probe.finishPending().load());
}

TEST (LearnMeasurement, ANewRunWaitsForThePreviousFinish)
{
    // The finish must read the stopped run's measurement, not a new run's.
    ProcessorRig rig;
    startLearn (rig);
    rig.run (sine (997.0, 48000.0, 0.5), rig.seconds (3.0));
    rig.processor.toggleLearn();
    // This block sees the stop, which leaves a finish pending.
    rig.run (constant (0.0f), 512);

    // Restarting before that finish has run: for a whole second the published record and the
    // accumulators stay the stopped run's.
    rig.processor.toggleLearn();
    rig.run (constant (0.0f), rig.seconds (1.0));
    EXPECT_EQ (rig.processor.readLearnSnapshot().learnState, 1) << "still the stopped run's last record";
    EXPECT_GT (rig.probe.learnElapsedSamples(), rig.seconds (2.9)) << "the stopped run's accumulators stand";

    // The finish turns the stopped run's measurement into a done record, state 2, that still
    // carries its -6.02 dBFS peak.
    rig.deliverFinish();
    const auto done = rig.processor.readLearnSnapshot();
    EXPECT_EQ (done.learnState, 2);
    EXPECT_NEAR (done.samplePeakDBFS, -6.02f, 0.01f);

    // Only after the finish does the next frame start the waiting run.
    rig.run (constant (0.0f), 1);
    EXPECT_EQ (rig.processor.readLearnSnapshot(), (LearnSnapshot{ 1, 0, -100, -100, -100, -100, 0 }));
}

TEST (LearnMeasurement, MonoRunSumsTheLeftChannelOnly)
{
    ProcessorRig rig;
    rig.processor.toggleLearn();
    // Toggling without startLearn means the first one-channel block sees the start, and only the
    // left sum gathers energy.
    rig.run (sine (1000.0, 48000.0, 0.5), rig.seconds (1.0), 480, 1);

    EXPECT_GT (rig.probe.learnSumSqL(), 0.0);
    EXPECT_EQ (rig.probe.learnSumSqR(), 0.0);
    EXPECT_EQ (rig.probe.learnNumChannels(), 1);
}
