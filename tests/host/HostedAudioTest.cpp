// Audio through the whole path: host, VST3 client, processor and back.

#include "DecibelRange.h"
#include "HostedLevrinFixture.h"
#include "PinkNoiseProgramme.h"
#include "ReferenceLoudness.h"

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSizeSamples = 512;
// Loud enough that -46 dB stays above the -70 LUFS absolute gate of the reference meter.
constexpr double kProgrammeLufs = -20.0;

// floor (0.02 s x 48 kHz): the fade-in from silence after creation.
constexpr int kFadeInSamples = 960;

// One step of the linear fade-in, plus single-precision rounding.
constexpr float kFadeGainTolerance = 1.5f / (float) kFadeInSamples;
// Relative: the test multiplies it by the expected gain. For example, 46 dB gives a gain of about
// 199.5 and a bound of about 0.002.
constexpr float kGainRatioTolerance = 1.0e-5f;

// The fade-in over the first 20 ms of a 10 s programme lowers its loudness by ~0.01 LU.
constexpr double kLoudnessToleranceLu = 0.02;

juce::AudioBuffer<float> noiseProgramme (double lengthSeconds)
{
    return PinkNoiseProgramme::generate (kSampleRate, lengthSeconds, kProgrammeLufs);
}

/** The largest deviation of output / input from the expected gain over [from, to). */
float largestGainError (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                        float expectedGain, int from, int to)
{
    // Samples where the input is exactly zero are skipped to avoid dividing by zero, so an
    // all-silent range yields 0.
    auto largest = 0.0f;

    for (int channel = 0; channel < input.getNumChannels(); ++channel)
        for (int i = from; i < to; ++i)
            if (input.getSample (channel, i) != 0.0f)
                largest = juce::jmax (
                    largest,
                    std::abs (output.getSample (channel, i) / input.getSample (channel, i) - expectedGain));

    return largest;
}

// Compares bit for bit with no tolerance, over a's channels and samples; b must have at least as
// many of each.
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel),
                         sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}
} // namespace

class HostedAudioTest : public HostedLevrinFixture
{
protected:
    // Runs before each test, so every render starts from an instance prepared at 48 kHz with
    // 512-sample blocks.
    void SetUp() override { session.prepare (kSampleRate, kBlockSizeSamples); }
};

TEST_F (HostedAudioTest, DefaultsPassAudioAtUnityAfterTheFadeIn)
{
    const auto input = noiseProgramme (1.0);
    auto output = input;
    session.render (output);

    // Sample 0 must come out near silence, and sample 480, halfway through the 960-sample fade,
    // near half the input.
    EXPECT_LT (largestGainError (input, output, 0.0f, 0, 1), kFadeGainTolerance);
    EXPECT_LT (largestGainError (input, output, 0.5f, kFadeInSamples / 2, kFadeInSamples / 2 + 1),
               kFadeGainTolerance);

    // From sample 960 on: with 1 s at 48 kHz that is 47040 samples per channel, and each must
    // match the input exactly.
    juce::AudioBuffer<float> afterFadeIn (2, input.getNumSamples() - kFadeInSamples);
    juce::AudioBuffer<float> outputAfterFadeIn (2, afterFadeIn.getNumSamples());

    for (int channel = 0; channel < 2; ++channel)
    {
        afterFadeIn.copyFrom (channel, 0, input, channel, kFadeInSamples, afterFadeIn.getNumSamples());
        outputAfterFadeIn.copyFrom (channel, 0, output, channel, kFadeInSamples, afterFadeIn.getNumSamples());
    }

    EXPECT_TRUE (identical (afterFadeIn, outputAfterFadeIn));
}

TEST_F (HostedAudioTest, BypassPassesAudioUnchanged)
{
    // Gain offset and phase invert are set first, so only the bypass can explain an unchanged
    // output.
    session.setParameter ("Gain Offset", kGainOffsetRange.toNormalised (6.0f));
    session.setParameter ("Phase Invert L", 1.0f);
    session.setParameter ("Bypass", 1.0f);

    const auto input = noiseProgramme (1.0);
    auto output = input;
    session.render (output);

    EXPECT_TRUE (identical (input, output));
}

struct GainCase
{
    float gainOffsetDb;
    float trimDb;
    float expectedGainDb;
};

// gtest uses this to show a case's parameters in failure messages.
void PrintTo (const GainCase& gainCase, std::ostream* stream)
{
    *stream << "gain offset " << gainCase.gainOffsetDb << " dB, trim " << gainCase.trimDb << " dB";
}

class HostedGainTest : public HostedAudioTest, public testing::WithParamInterface<GainCase>
{
};

TEST_P (HostedGainTest, OutputIsRaisedByTrimPlusGainOffset)
{
    const auto [gainOffsetDb, trimDb, expectedGainDb] = GetParam();
    session.setParameter ("Gain Offset", kGainOffsetRange.toNormalised (gainOffsetDb));
    session.setParameter ("Trim", kTrimRange.toNormalised (trimDb));

    const auto input = noiseProgramme (10.0);
    auto output = input;
    session.render (output);

    // Values at or below the -200 dB floor map to 0; the -46 dB case gives a gain of about 0.005.
    const auto expectedGain = juce::Decibels::decibelsToGain (expectedGainDb, -200.0f);
    // Starts at kFadeInSamples so the fade-in's lower gains are not counted.
    EXPECT_LT (largestGainError (input, output, expectedGain, kFadeInSamples, input.getNumSamples()),
               kGainRatioTolerance * expectedGain);

    const auto inputLufs = ReferenceLoudness::integratedLufs (input, kSampleRate);
    const auto outputLufs = ReferenceLoudness::integratedLufs (output, kSampleRate);
    // Confirms the generator reached -20 LUFS, so the loudness difference is measured from a known
    // level.
    EXPECT_NEAR (inputLufs, kProgrammeLufs, kLoudnessToleranceLu);
    EXPECT_NEAR (outputLufs - inputLufs, expectedGainDb, kLoudnessToleranceLu);
}

// Each case's expected gain is the sum of the other two, e.g. 6 + (-2) = 4 dB; the extreme cases
// reach plus and minus 46 dB.
INSTANTIATE_TEST_SUITE_P (TrimPlusGainOffset, HostedGainTest,
                          testing::Values (GainCase{ 6.0f, -2.0f, 4.0f }, GainCase{ 40.0f, 6.0f, 46.0f },
                                           GainCase{ -40.0f, -6.0f, -46.0f },
                                           GainCase{ -12.3f, 0.0f, -12.3f }));
