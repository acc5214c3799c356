// The fourteen published levels: peak fall, block RMS, VU ballistics,
// momentary loudness timing, mono and channel-less blocks, bad samples.

#include "ProcessorFixture.h"

namespace
{
// Alternates +1 and -1 every halfPeriod frames. With 24 the period is 48 frames, which is 1 kHz at
// 48 kHz, and both its RMS and its peak are 1.
Signal squareWave (int halfPeriod)
{
    return [=] (int64_t frame, int) { return (frame / halfPeriod) % 2 == 0 ? 1.0f : -1.0f; };
}
} // namespace

TEST (PublishedLevels, PeakFallsToOneOverEAfter300MillisecondsWhateverTheBlockSize)
{
    for (const auto blockSize : { 64, 480, 512, 4096 })
    {
        ProcessorRig rig;
        rig.run (constant (1.0f), 4800, blockSize);
        // One more full block of 1.0, so that for every block size the last block ends on full
        // scale before the decay starts.
        rig.run (constant (1.0f), blockSize, blockSize);
        EXPECT_EQ (rig.processor.inputPeakL.load(), 1.0f);
        EXPECT_EQ (rig.processor.outputPeakR.load(), 1.0f);

        // 14400 frames is 300 ms at 48 kHz. A peak falling over that time reaches e^-1 ≈ 0.368,
        // whichever block size carries the silence.
        rig.run (constant (0.0f), 14400, blockSize);
        const auto expected = std::exp (-1.0f);
        EXPECT_NEAR (rig.processor.inputPeakL.load(), expected, 2e-4) << blockSize;
        EXPECT_NEAR (rig.processor.outputPeakR.load(), expected, 2e-4) << blockSize;
    }
}

TEST (PublishedLevels, SquareAndSineGiveTheirRmsAndVu)
{
    ProcessorRig rig;
    // Three seconds give the VU ballistics time to settle within 1e-3 of the square's RMS.
    rig.run (squareWave (24), rig.seconds (3.0), 480);
    EXPECT_EQ (rig.processor.inputPeakL.load(), 1.0f);
    EXPECT_EQ (rig.processor.inputRmsL.load(), 1.0f);
    EXPECT_NEAR (rig.processor.vuLevelL.load(), 1.0f, 1e-3);
    EXPECT_NEAR (rig.processor.vuLevelOutR.load(), 1.0f, 1e-3);

    // 480 samples hold ten whole periods of 1 kHz at 48 kHz.
    ProcessorRig sineRig;
    sineRig.run (sine (1000.0, 48000.0), sineRig.seconds (0.5), 480);
    EXPECT_NEAR (sineRig.processor.inputRmsL.load(), 0.70711f, 1e-4);
    EXPECT_NEAR (sineRig.processor.outputRmsR.load(), 0.70711f, 1e-4);
}

TEST (PublishedLevels, MomentaryLoudnessAppearsAtTheFourthHop)
{
    ProcessorRig rig;
    // 3 × 4800 frames is three 100 ms hops, which does not yet fill the momentary window, so both
    // readings stay -100.
    rig.run (sine (997.0, 48000.0, 1.0, false), 3 * 4800, 480);
    EXPECT_EQ (rig.processor.momentaryLufsIn.load(), -100.0f);
    EXPECT_EQ (rig.processor.momentaryLufsOut.load(), -100.0f);

    rig.run (sine (997.0, 48000.0, 1.0, false), 4800 - 1, 480);
    EXPECT_EQ (rig.processor.momentaryLufsIn.load(), -100.0f) << "one frame before the fourth hop";
    // The missing frame completes 4 × 4800 frames, and the first momentary value appears.
    rig.run (sine (997.0, 48000.0, 1.0, false), 1);
    EXPECT_GT (rig.processor.momentaryLufsIn.load(), -10.0f);

    // Settled, a full-scale sine on one channel reads -3.01 LUFS.
    rig.run (sine (997.0, 48000.0, 1.0, false), rig.seconds (2.0), 480);
    EXPECT_NEAR (rig.processor.momentaryLufsIn.load(), -3.01f, 0.01f);
    EXPECT_NEAR (rig.processor.momentaryLufsOut.load(), -3.01f, 0.01f);

    // Silence from the first block after preparation reads -100.
    ProcessorRig silent;
    // Zero power is published as -100, not as the log of zero.
    silent.run (constant (0.0f), 4 * 4800, 512);
    EXPECT_EQ (silent.processor.momentaryLufsIn.load(), -100.0f);
}

TEST (PublishedLevels, MonoBusCopiesTheLeftValuesToTheRight)
{
    ProcessorRig rig;
    // One channel at amplitude 0.5 gives an RMS of 0.5/√2 ≈ 0.35355, and each left value is copied
    // to the right.
    rig.run (sine (1000.0, 48000.0, 0.5), rig.seconds (1.0), 480, 1);
    auto& p = rig.processor;

    EXPECT_EQ (p.inputPeakR.load(), p.inputPeakL.load());
    EXPECT_EQ (p.inputRmsR.load(), p.inputRmsL.load());
    EXPECT_EQ (p.vuLevelR.load(), p.vuLevelL.load());
    EXPECT_EQ (p.vuLevelOutR.load(), p.vuLevelOutL.load());
    EXPECT_NEAR (p.inputRmsL.load(), 0.35355f, 1e-4);
    EXPECT_GT (p.momentaryLufsIn.load(), -12.0f);
}

TEST (PublishedLevels, ChannelLessBlockDecaysPeaksAndZeroesRms)
{
    ProcessorRig rig;
    rig.run (constant (1.0f), rig.seconds (0.5));
    const auto vu = rig.processor.vuLevelL.load();
    const auto momentary = rig.processor.momentaryLufsIn.load();

    // Zero channels and 14400 frames in one block: peaks still fall to e^-1 over the 300 ms and
    // RMS reads 0, while VU and momentary keep their last values.
    rig.run (constant (0.0f), 14400, 14400, 0);

    EXPECT_NEAR (rig.processor.inputPeakL.load(), std::exp (-1.0f), 1e-4);
    EXPECT_EQ (rig.processor.inputRmsL.load(), 0.0f);
    EXPECT_EQ (rig.processor.vuLevelL.load(), vu);
    EXPECT_EQ (rig.processor.momentaryLufsIn.load(), momentary);
}

TEST (PublishedLevels, NonFiniteSamplesCountAsSilence)
{
    // A bad sample must neither freeze a meter nor poison it until the next preparation.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    for (const auto bad : { nan, inf, -inf })
    {
        ProcessorRig clean, dirty;
        const auto input = sine (1000.0, 48000.0, 0.5);
        // The bad sample at frame 1000 is followed by zeros up to frame 1479, and the reference
        // holds zeros over 1000 to 1479. If the bad sample counts as 0, both rigs hear the same
        // audio.
        const Signal spoiled = [&] (int64_t frame, int channel)
        { return frame == 1000 ? bad : (frame > 1000 && frame < 1480 ? 0.0f : input (frame, channel)); };
        const Signal reference = [&] (int64_t frame, int channel)
        { return frame >= 1000 && frame < 1480 ? 0.0f : input (frame, channel); };

        clean.run (reference, clean.seconds (1.0), 480);
        dirty.run (spoiled, dirty.seconds (1.0), 480);

        using Level = std::atomic<float> LevrinAudioProcessor::*;
        for (const Level level :
             { &LevrinAudioProcessor::inputPeakL, &LevrinAudioProcessor::inputRmsL,
               &LevrinAudioProcessor::vuLevelL, &LevrinAudioProcessor::momentaryLufsIn,
               &LevrinAudioProcessor::outputPeakL, &LevrinAudioProcessor::momentaryLufsOut })
        {
            EXPECT_TRUE (std::isfinite ((dirty.processor.*level).load()));
            // Exact equality: a second later nothing of the bad sample may remain.
            EXPECT_EQ ((dirty.processor.*level).load(), (clean.processor.*level).load());
        }
    }
}
