#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A reproducible stereo programme of pink-ish noise (about -3 dB per octave), with
    independent channels, scaled so that its integrated loudness is the given level.
*/
class PinkNoiseProgramme
{
public:
    static juce::AudioBuffer<float> generate (double sampleRate, double lengthSeconds, double loudnessLufs,
                                              juce::int64 seed = 1);

private:
    static void fillChannel (float* samples, int numSamples, juce::Random& random);
};
