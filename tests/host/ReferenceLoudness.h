#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Integrated loudness (ITU-R BS.1770 with gating, in LUFS) measured by libebur128,
    an implementation independent of the plug-in's own meter.
*/
class ReferenceLoudness
{
public:
    /** Throws std::runtime_error when libebur128 refuses the signal. */
    static double integratedLufs (const juce::AudioBuffer<float>& programme, double sampleRate);
};
