// The K-weighting each sample rate gets, compared with the response that
// BS.1770 defines through its 48 kHz table evaluated at 48 kHz. Any rate
// falling back on the 48 kHz coefficients would miss by decibels here.

#include "dsp/KWeightingCoefficients.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>

namespace
{
constexpr double responseToleranceDb = 0.05;
constexpr double referenceRateHz = 48000.0;
constexpr double lowestFrequencyHz = 20.0;
constexpr double highestFractionOfRate = 0.45;
constexpr int frequenciesPerDecade = 60;

/** Magnitude in dB of the two stages in series at a frequency. */
double responseDb (const KWeightingCoefficients& set, double frequencyHz, double sampleRate)
{
    const auto z1 = std::polar (1.0, -2.0 * M_PI * frequencyHz / sampleRate);
    const auto z2 = z1 * z1;
    const auto& s1 = set.stage1;
    const auto& s2 = set.stage2;
    const auto shelf = (s1[0] + s1[1] * z1 + s1[2] * z2) / (1.0 + s1[3] * z1 + s1[4] * z2);
    const auto highPass = (1.0 - 2.0 * z1 + z2) / (1.0 + s2[0] * z1 + s2[1] * z2);
    return 20.0 * std::log10 (std::abs (shelf * highPass));
}

/** The defined response: the 48 kHz table at 48 kHz. Above 0.45 x 48 kHz the
    table's own response is bent by the approach of its Nyquist frequency, so
    the plateau it has reached there stands for the higher frequencies. */
double definedResponseDb (double frequencyHz)
{
    static const auto table = KWeightingCoefficients::forSampleRate (referenceRateHz);
    return responseDb (table, std::min (frequencyHz, highestFractionOfRate * referenceRateHz),
                       referenceRateHz);
}

class KWeightingResponse : public testing::TestWithParam<double>
{
};

TEST_P (KWeightingResponse, MatchesTheDefinedResponseFrom20HzTo045TimesTheRate)
{
    const auto sampleRate = GetParam();
    const auto set = KWeightingCoefficients::forSampleRate (sampleRate);
    const auto highestHz = highestFractionOfRate * sampleRate;
    const auto step = std::pow (10.0, 1.0 / frequenciesPerDecade);

    auto worstDeviationDb = 0.0;
    auto worstFrequencyHz = 0.0;

    for (auto frequencyHz = lowestFrequencyHz; frequencyHz <= highestHz * step; frequencyHz *= step)
    {
        const auto f = std::min (frequencyHz, highestHz);
        const auto deviation = std::abs (responseDb (set, f, sampleRate) - definedResponseDb (f));

        if (deviation > worstDeviationDb)
        {
            worstDeviationDb = deviation;
            worstFrequencyHz = f;
        }
    }

    EXPECT_LE (worstDeviationDb, responseToleranceDb) << "at " << worstFrequencyHz << " Hz";
}

TEST (KWeightingResponse, TableShowsTheStandardsReferencePoints)
{
    // The standard's curve: about -13.3 dB at 20 Hz, +0.7 dB at 1 kHz, +4 dB from 8 kHz up.
    constexpr double readingToleranceDb = 0.1;
    EXPECT_NEAR (definedResponseDb (20.0), -13.3, readingToleranceDb);
    EXPECT_NEAR (definedResponseDb (1000.0), 0.7, readingToleranceDb);
    EXPECT_NEAR (definedResponseDb (10000.0), 4.0, readingToleranceDb);
}

INSTANTIATE_TEST_SUITE_P (SampleRates, KWeightingResponse,
                          testing::Values (32000.0, 44100.0, 88200.0, 96000.0, 192000.0),
                          [] (const testing::TestParamInfo<double>& info)
                          { return std::to_string ((int) info.param) + "Hz"; });
} // namespace
