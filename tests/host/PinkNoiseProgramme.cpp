#include "PinkNoiseProgramme.h"

#include "ReferenceLoudness.h"

#include <array>
#include <numeric>

namespace
{
// Voss's method: row k holds a random value renewed every 2^k samples, so each row
// adds noise one octave lower than the previous one and the sum falls ~3 dB per octave.
constexpr int kOctaveRows = 16;
} // namespace

juce::AudioBuffer<float> PinkNoiseProgramme::generate (double sampleRate, double lengthSeconds,
                                                       double loudnessLufs, juce::int64 seed)
{
    juce::AudioBuffer<float> programme (2, juce::roundToInt (sampleRate * lengthSeconds));
    juce::Random random (seed);

    for (int channel = 0; channel < programme.getNumChannels(); ++channel)
        fillChannel (programme.getWritePointer (channel), programme.getNumSamples(), random);

    const auto measuredLufs = ReferenceLoudness::integratedLufs (programme, sampleRate);
    programme.applyGain (juce::Decibels::decibelsToGain ((float) (loudnessLufs - measuredLufs)));
    return programme;
}

void PinkNoiseProgramme::fillChannel (float* samples, int numSamples, juce::Random& random)
{
    std::array<float, kOctaveRows> rows{};

    for (auto& row : rows)
        row = random.nextFloat() * 2.0f - 1.0f;

    auto sum = std::accumulate (rows.begin(), rows.end(), 0.0f);

    for (int i = 0; i < numSamples; ++i)
    {
        // The lowest set bit of the sample counter picks the one row renewed at this sample.
        const auto row =
            juce::jmin (kOctaveRows - 1, juce::countNumberOfBits ((juce::uint32) ((i + 1) ^ i)) - 1);
        const auto renewed = random.nextFloat() * 2.0f - 1.0f;
        sum += renewed - rows[(size_t) row];
        rows[(size_t) row] = renewed;

        const auto white = random.nextFloat() * 2.0f - 1.0f;
        samples[i] = (sum + white) / (float) (kOctaveRows + 1);
    }
}
