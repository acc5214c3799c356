// The end of a Learn run: the decision, the offset written to "gain_offset",
// the done record, and the return to idle on an outside change, also when
// the change meets another writer of the record.

#include "ProcessorFixture.h"
#include "dsp/Loudness.h"
#include "learn/SharedLearnSnapshotProbe.h"

#include <thread>

namespace
{
// One staged, stopped run: its measured integrated level, its peak, its target, its length, and
// whether the finish should accept it.
struct FinishCase
{
    const char* what;
    double measuredLufs;
    double peakDBFS;
    float target;
    double elapsedSeconds;
    bool accepted;
    float expectedOffset; // when accepted
};

// Each accepted offset here equals min(target − measured, −4 − peak), held at -40 and snapped to
// 0.1 dB. Measured -18 with peak -6 at target -14 gives min(4, 2) = 2. Measured 5 with peak 3 at
// target -36 gives min(-41, -7) = -41, held at -40. Runs that need more than +24 dB, or last under
// a second, are refused rather than limited.
const FinishCase kFinishCases[] = {
    { "peak ceiling limits the boost", -18.0, -6.0, -14.0f, 10.0, true, 2.0f },
    { "plain boost", -30.0, -20.0, -14.0f, 10.0, true, 16.0f },
    { "plain cut", -10.0, -1.0, -18.0f, 10.0, true, -8.0f },
    { "peak above full scale", -14.0, 3.0, -14.0f, 10.0, true, -7.0f },
    { "snapped to the 0.1 dB grid", -19.945, -12.0, -17.6f, 10.0, true, 2.3f },
    { "limited to the range", 5.0, 3.0, -36.0f, 10.0, true, -40.0f },
    { "target 26 dB above", -40.0, -30.0, -14.0f, 10.0, false, 0.0f },
    { "just above the absolute gate, target too far above", -69.99, -50.0, -36.0f, 10.0, false, 0.0f },
    { "lowest level a target can reach", -60.0, -50.0, -36.0f, 10.0, true, 24.0f },
    { "shorter than a second", -20.0, -10.0, -18.0f, 0.99, false, 0.0f },
};

/** Sets up a stopped LUFS-mode run whose history measures exactly `lufs`. */
void stageStoppedRun (ProcessorRig& rig, const FinishCase& c)
{
    auto& probe = rig.probe;
    for (int i = 0; i < 100; ++i)
        probe.gatingBlocks()[(size_t) i] = std::pow (10.0, (c.measuredLufs - Loudness::kOffsetDB) / 10.0);
    probe.gatingBlockCount() = 100;
    // The peak is kept as a linear amplitude, 10^(dB/20), and the elapsed time in samples at the
    // rig's rate.
    probe.learnPeak() = std::pow (10.0, c.peakDBFS / 20.0);
    probe.learnElapsedSamples() = c.elapsedSeconds * rig.rate;
    // Mode 0 is the LUFS measurement, and finishPending lets deliverFinish complete the run.
    probe.learnMeasurementMode() = 0;
    probe.finishPending() = true;
}

/** Three seconds of a full-scale tone learned and finished: the record is done. */
LearnSnapshot learnToDone (ProcessorRig& rig)
{
    rig.runLearn (sine (997.0, 48000.0, 1.0), rig.seconds (3.0));
    rig.deliverFinish();
    return rig.processor.readLearnSnapshot();
}
} // namespace

TEST (LearnFinish, BlocksBelowTheAbsoluteGateMeasureNothing)
{
    ProcessorRig rig;
    rig.setParameter ("target_level", -36.0f);
    // -70.05 is just under the absolute gate at -70, so every block is gated out and the run is
    // refused.
    stageStoppedRun (rig, { "below -70", -70.05, -50.0, -36.0f, 10.0, false, 0.0f });
    rig.deliverFinish();

    const auto record = rig.processor.readLearnSnapshot();
    EXPECT_EQ (record.learnConfidence, 0);
    // -100 is the level reported when nothing was measured, and the offset keeps its default of 0.
    EXPECT_EQ (record.integratedLUFS, -100.0f);
    EXPECT_EQ (rig.parameter ("gain_offset"), 0.0f);
}

TEST (LearnFinish, DecisionAndOffset)
{
    for (const auto& c : kFinishCases)
    {
        ProcessorRig rig;
        // Setting the offset to 1 first shows that a refused run leaves the parameter untouched
        // instead of resetting it.
        rig.setParameter ("gain_offset", 1.0f);
        rig.setParameter ("target_level", c.target);
        stageStoppedRun (rig, c);
        rig.deliverFinish();

        const auto record = rig.processor.readLearnSnapshot();
        // The record is done and reports the measurement whether or not the offset was accepted.
        EXPECT_EQ (record.learnState, 2) << c.what;
        EXPECT_NEAR (record.integratedLUFS, (float) c.measuredLufs, 1e-3) << c.what;
        EXPECT_NEAR (record.samplePeakDBFS, (float) c.peakDBFS, 1e-3) << c.what;

        if (c.accepted)
            EXPECT_NEAR (rig.parameter ("gain_offset"), c.expectedOffset, 1e-4) << c.what;
        else
        {
            EXPECT_EQ (record.learnConfidence, 0) << c.what;
            EXPECT_EQ (rig.parameter ("gain_offset"), 1.0f) << c.what;
        }
    }
}

TEST (LearnFinish, RmsModeMeasuresTheRunsRms)
{
    struct Case
    {
        const char* what;
        bool rightToo;
        int numChannels;
        float expectedDBFS;
    };

    for (const auto& c : { Case{ "stereo sine", true, 2, -3.01f }, Case{ "left only", false, 2, -6.02f },
                           Case{ "mono bus", true, 1, -3.01f } })
    {
        ProcessorRig rig;
        // Mode 1 measures RMS. A full-scale sine has power 0.5, which is -3.01 dB. With silence on
        // the right, the mean over two channels halves that to -6.02 dB. A mono bus averages its
        // one channel.
        rig.setParameter ("measurement_mode", 1.0f);
        rig.runLearn (sine (1000.0, 48000.0, 1.0, c.rightToo), rig.seconds (2.0), 480, c.numChannels);
        rig.deliverFinish();

        const auto record = rig.processor.readLearnSnapshot();
        EXPECT_NEAR (record.integratedLUFS, c.expectedDBFS, 0.01f) << c.what;
        // The expected offset is target -18 minus the RMS level, and the 0.051 tolerance allows
        // for the 0.1 dB snapping.
        EXPECT_NEAR (rig.parameter ("gain_offset"), -18.0f - c.expectedDBFS, 0.051f) << c.what;
    }
}

TEST (LearnFinish, RunsWithNothingLeftToMeasureAreRefused)
{
    struct Case
    {
        const char* what;
        double runSeconds;
        std::function<void (LevrinAudioProcessor&)> beforeFinish;
        float expectedPeakDBFS;
    };

    // A constant 0.5 peaks at 20·log10(0.5), which is -6.02 dBFS. A 0.3 s run ends before its
    // first gating block. Preparing again clears the whole history, peak included, giving -100.
    // Releasing alone loses the gating blocks but keeps the peak.
    const Case cases[] = {
        { "stopped before its first gating block", 0.3, [] (auto&) {}, -6.02f },
        { "prepared between stop and finish", 3.0,
          [] (auto& p)
          {
              p.releaseResources();
              p.prepareToPlay (48000.0, 512);
          },
          -100.0f },
        { "released before the finish, history gone", 3.0, [] (auto& p) { p.releaseResources(); }, -6.02f },
    };

    for (const auto& c : cases)
    {
        ProcessorRig rig;
        rig.runLearn (constant (0.5f), rig.seconds (c.runSeconds));
        c.beforeFinish (rig.processor);
        rig.deliverFinish();

        const auto record = rig.processor.readLearnSnapshot();
        EXPECT_EQ (record.learnState, 2) << c.what;
        EXPECT_EQ (record.learnConfidence, 0) << c.what;
        EXPECT_EQ (record.integratedLUFS, -100.0f) << c.what;
        EXPECT_NEAR (record.samplePeakDBFS, c.expectedPeakDBFS, 0.01f) << c.what;
        // Each of these refused runs leaves gain_offset at its default of 0.
        EXPECT_EQ (rig.parameter ("gain_offset"), 0.0f) << c.what;
    }
}

TEST (LearnFinish, OutsideChangesReturnToIdleButLearnsOwnWriteDoesNot)
{
    struct Change
    {
        const char* id;
        float value;
        bool returnsToIdle;
    };

    // Only changes to the gain itself end the done state: a trim change, or an offset other than
    // the -18 dB Learn wrote. Changes to the target, mode or mono sum leave both the record and
    // the counter as they were.
    const Change changes[] = {
        { "trim", 1.5f, true },
        { "gain_offset", -3.0f, true },
        { "gain_offset", -18.0f, false },
        { "target_level", -20.0f, false },
        { "measurement_mode", 1.0f, false },
        { "mono_sum", 1.0f, false },
    };

    for (const auto& change : changes)
    {
        ProcessorRig rig;
        const auto done = learnToDone (rig);
        ASSERT_EQ (done.learnState, 2);
        // A 0 LUFS programme, target -18: Learn wrote -18 dB (setting it again is no change).
        ASSERT_NEAR (rig.parameter ("gain_offset"), -18.0f, 1e-4);
        // The counter is read before the change, to show that a change which does not return to
        // idle publishes nothing.
        const auto sequence = rig.processor.learnSnapshotSequence();

        rig.setParameter (change.id, change.value);
        const auto after = rig.processor.readLearnSnapshot();

        if (change.returnsToIdle)
        {
            auto expected = done;
            expected.learnState = 0;
            EXPECT_EQ (after, expected) << change.id;
        }
        else
        {
            EXPECT_EQ (after, done) << change.id;
            EXPECT_EQ (rig.processor.learnSnapshotSequence(), sequence) << change.id;
        }
    }
}

TEST (LearnFinish, AChangeThatMeetsAnotherWriterReturnsToIdleAtTheNextBlockOrTimerTick)
{
    struct Finisher
    {
        const char* what;
        std::function<void (ProcessorRig&)> run;
    };

    const Finisher finishers[] = {
        { "the next block", [] (ProcessorRig& rig) { rig.run (constant (0.1f), 512); } },
        { "the message thread's timer", [] (ProcessorRig& rig) { rig.probe.timerTick(); } },
    };

    for (const auto& finisher : finishers)
    {
        ProcessorRig rig;
        const auto done = learnToDone (rig);
        ASSERT_EQ (done.learnState, 2);

        // The probe holds the published record as another writer would, so the trim change can
        // only defer its return to idle.
        SharedLearnSnapshotProbe otherWriter{ rig.probe.publishedSnapshot() };
        otherWriter.enter();
        rig.setParameter ("trim", 1.5f);
        otherWriter.leave();
        EXPECT_EQ (rig.processor.readLearnSnapshot(), done) << finisher.what;

        // Either the next processed block or a timer tick on the message thread completes the
        // deferred return.
        finisher.run (rig);

        auto expected = done;
        expected.learnState = 0;
        EXPECT_EQ (rig.processor.readLearnSnapshot(), expected) << finisher.what;
    }
}

TEST (LearnFinish, AChangeFromAnotherThreadWhileLearnWritesItsGainReturnsToIdle)
{
    // Host automation of the trim, from its own thread, at the moment Learn writes the offset.
    struct AutomationDuringLearnsWrite : juce::AudioProcessorValueTreeState::Listener
    {
        ProcessorRig& rig;
        explicit AutomationDuringLearnsWrite (ProcessorRig& r)
            : rig (r)
        {
        }

        // Runs when Learn writes gain_offset during the finish. The trim change happens on a
        // second thread that is joined before returning, so it lands while Learn's write is still
        // under way.
        void parameterChanged (const juce::String&, float) override
        {
            std::thread automation ([this] { rig.setParameter ("trim", 1.5f); });
            automation.join();
        }
    };

    // Plain boost: -30 LUFS with target -14 gives +16 dB.
    const auto& plainBoost = kFinishCases[1];
    ProcessorRig rig;
    rig.setParameter ("target_level", plainBoost.target);
    AutomationDuringLearnsWrite automation (rig);
    // Only gain_offset is listened to, so the listener fires on Learn's own write.
    rig.processor.parameters.addParameterListener ("gain_offset", &automation);
    stageStoppedRun (rig, plainBoost);
    rig.deliverFinish();
    // The listener is removed before the checks, so later writes to gain_offset start no more
    // automation.
    rig.processor.parameters.removeParameterListener ("gain_offset", &automation);

    ASSERT_NEAR (rig.parameter ("gain_offset"), plainBoost.expectedOffset, 1e-4);
    const auto record = rig.processor.readLearnSnapshot();
    // The trim change from the other thread still returns the done record to idle, and the record
    // keeps its measurement.
    EXPECT_EQ (record.learnState, LearnSnapshot::idle);
    EXPECT_NEAR (record.integratedLUFS, (float) plainBoost.measuredLufs, 1e-3);
}
