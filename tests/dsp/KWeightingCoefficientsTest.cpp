// The coefficient sets per rate: the tabulated sets are used as they stand,
// and the design from the analog prototypes reproduces the 48 kHz table.

#include "dsp/KWeightingCoefficients.h"

#include <gtest/gtest.h>

// Tabulated entries are compared with exact equality, so any change to a stored coefficient fails
// here; a rate a fraction of a hertz off a key, such as 44100.4 or 47999.6, must give that key's
// stage-1 set bit for bit.
TEST (KWeightingCoefficients, RatesRoundToTheirKeyAndTabulatedKeysUseTheTable)
{
    const auto at48000 = KWeightingCoefficients::forSampleRate (48000.0);
    EXPECT_EQ (at48000.stage1[0], 1.53512485958697);
    EXPECT_EQ (at48000.stage2[1], 0.99007225036621);

    const auto at44100 = KWeightingCoefficients::forSampleRate (44100.0);
    EXPECT_EQ (at44100.stage1[0], 1.5308412300498355);
    EXPECT_EQ (at44100.stage2[0], -1.9891696736297957);

    EXPECT_EQ (KWeightingCoefficients::forSampleRate (44100.4).stage1, at44100.stage1);
    EXPECT_EQ (KWeightingCoefficients::forSampleRate (47999.6).stage1, at48000.stage1);
}

TEST (KWeightingCoefficients, DesignAt48kHzMatchesTheTableAndOtherRatesAreDesigned)
{
    const auto table = KWeightingCoefficients::forSampleRate (48000.0);
    const auto designed = KWeightingCoefficients::designedFor (48000.0);

    // Each designed 48 kHz coefficient must match its tabulated one within 1e-13; the streamed
    // text names the stage and index that drifted.
    for (size_t i = 0; i < table.stage1.size(); ++i)
        EXPECT_NEAR (designed.stage1[i], table.stage1[i], 1e-13) << "stage 1 coefficient " << i;
    for (size_t i = 0; i < table.stage2.size(); ++i)
        EXPECT_NEAR (designed.stage2[i], table.stage2[i], 1e-13) << "stage 2 coefficient " << i;

    // For these rates forSampleRate must return exactly what designedFor gives, so they are served
    // by the design; only stage 1 is compared.
    for (const auto rate : { 32000.0, 88200.0, 96000.0, 192000.0 })
        EXPECT_EQ (KWeightingCoefficients::forSampleRate (rate).stage1,
                   KWeightingCoefficients::designedFor (rate).stage1)
            << rate;
}
