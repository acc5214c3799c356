#pragma once

#include <array>

/** The two biquad stages of the K-weighting for one sample rate.

    Stage 1 is the high-shelf pre-filter {b0, b1, b2, a1, a2}; stage 2 the RLB
    high-pass, whose numerator is always {1, -2, 1}, so only {a1, a2} vary.
    Every set is normalised to a0 = 1.
*/
struct KWeightingCoefficients
{
    std::array<double, 5> stage1{};
    std::array<double, 2> stage2{};

    /** The set for a sample rate: the rate is rounded to the nearest integer, the
        44100 and 48000 keys take the tabulated sets, every other key a set
        designed for that rate from the analog prototypes. */
    static KWeightingCoefficients forSampleRate (double sampleRate);

    /** Designs the set for any rate by the bilinear transform of the prototypes. */
    static KWeightingCoefficients designedFor (double sampleRate);

    /** The rate key: the sample rate rounded to the nearest integer. */
    static int rateKey (double sampleRate) noexcept { return (int) (sampleRate + 0.5); }
};
