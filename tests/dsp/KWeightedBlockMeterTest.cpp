// The K-weighted block meter: hop timing, the 400 ms block built from four
// sub-blocks, channel weighting, and the separation of reset and prepare.

#include "dsp/KWeightedBlockMeter.h"
#include "dsp/Loudness.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

KWeightedBlockMeter preparedMeter (int hop)
{
    KWeightedBlockMeter meter;
    meter.prepare (hop);
    meter.setCoefficients (KWeightingCoefficients::forSampleRate (kRate));
    meter.resetFilters();
    meter.reset();
    return meter;
}

/** Feeds a 997 Hz full-scale sine for `seconds` and returns the last block's loudness. */
double sineLoudness (KWeightedBlockMeter& meter, bool leftOnly, double seconds)
{
    double lufs = -1000.0;
    const auto frames = (int) (seconds * kRate);

    for (int i = 0; i < frames; ++i)
    {
        const auto x = std::sin (2.0 * M_PI * 997.0 * i / kRate);
        if (meter.processSample (x, leftOnly ? 0.0 : x, true) && meter.lastBlockPower() > 0.0)
            lufs = Loudness::unflooredLufs (meter.lastBlockPower());
    }

    return lufs;
}
} // namespace

TEST (KWeightedBlockMeter, HopsCompleteEveryHopSizeAndTheFirstBlockComesAtTheFourth)
{
    auto meter = preparedMeter (4800);
    std::vector<std::pair<int, double>> hops;

    for (int frame = 1; frame <= 5 * 4800; ++frame)
        if (meter.processSample (0.5, 0.5, true))
            hops.emplace_back (frame, meter.lastBlockPower());

    ASSERT_EQ (hops.size(), 5u);
    for (size_t h = 0; h < hops.size(); ++h)
        EXPECT_EQ (hops[h].first, (int) (h + 1) * 4800);

    EXPECT_EQ (hops[0].second, -1.0);
    EXPECT_EQ (hops[1].second, -1.0);
    EXPECT_EQ (hops[2].second, -1.0);
    EXPECT_GE (hops[3].second, 0.0);
}

TEST (KWeightedBlockMeter, HopOfOneFrameCoversFourFrames)
{
    // A rate below 10 Hz gives a hop of zero frames, clamped to one.
    auto meter = preparedMeter (0);
    EXPECT_EQ (meter.getHopSize(), 1);

    std::vector<double> powers;
    for (int frame = 0; frame < 4; ++frame)
    {
        ASSERT_TRUE (meter.processSample (1.0, 0.0, false));
        powers.push_back (meter.lastBlockPower());
    }

    EXPECT_EQ (powers[2], -1.0);
    EXPECT_GT (powers[3], 0.0);
}

TEST (KWeightedBlockMeter, FullScaleSineReadsMinus3LufsPerChannelAnd3DbMoreOnBoth)
{
    auto left = preparedMeter (4800);
    auto both = preparedMeter (4800);

    const auto leftOnly = sineLoudness (left, true, 3.0);
    const auto stereo = sineLoudness (both, false, 3.0);

    EXPECT_NEAR (leftOnly, -3.01, 0.01);
    EXPECT_NEAR (stereo - leftOnly, 10.0 * std::log10 (2.0), 1e-6);
}

TEST (KWeightedBlockMeter, MonoFramesMeasureTheLeftChannelAloneAndLeaveTheRightFiltersAlone)
{
    auto mono = preparedMeter (4800);
    auto stereo = preparedMeter (4800);
    double monoPower = -1.0, stereoPower = -1.0;

    for (int i = 0; i < 4 * 4800; ++i)
    {
        const auto x = std::sin (2.0 * M_PI * 440.0 * i / kRate);
        if (mono.processSample (x, 123.0, false))
            monoPower = mono.lastBlockPower();
        if (stereo.processSample (x, 0.0, true))
            stereoPower = stereo.lastBlockPower();
    }

    EXPECT_DOUBLE_EQ (monoPower, stereoPower);
}

TEST (KWeightedBlockMeter, DcSettlesToZeroPowerWhichIsAValidBlock)
{
    auto meter = preparedMeter (4800);
    double power = -1.0;

    for (int i = 0; i < 20 * 4800; ++i)
        if (meter.processSample (1.0, 1.0, true))
            power = meter.lastBlockPower();

    EXPECT_GE (power, 0.0);
    EXPECT_LT (power, 1e-12);
}

TEST (KWeightedBlockMeter, ResetKeepsFiltersAndPrepareKeepsAccumulators)
{
    // Reset starts a new block: three hops without a block, the filters keep running.
    auto meter = preparedMeter (480);
    for (int i = 0; i < 4 * 480; ++i)
        meter.processSample (1.0, 1.0, true);

    meter.reset();
    int hopsWithoutBlock = 0;
    for (int i = 0; i < 4 * 480; ++i)
        if (meter.processSample (0.0, 0.0, true) && meter.lastBlockPower() < 0.0)
            ++hopsWithoutBlock;
    EXPECT_EQ (hopsWithoutBlock, 3);
    // The filters still ring from the DC step, so the first block is not silent.
    EXPECT_GT (meter.lastBlockPower(), 0.0);

    // Prepare clears the filters only: the block power stays as it was.
    const auto before = meter.lastBlockPower();
    meter.prepare (480);
    EXPECT_EQ (meter.lastBlockPower(), before);
}
