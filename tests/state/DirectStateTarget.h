/*
 * Declares the target that restores states straight into a processor prepared at 48 kHz with
 * 64-sample blocks; one stereo buffer, sized once, is reused by every audio check.
 */
#pragma once

#include "PluginProcessor.h"
#include "StateTarget.h"

/** The processor itself, restored through `setStateInformation`. */
class DirectStateTarget : public StateTarget
{
public:
    DirectStateTarget();

    void restore (const Bytes& state) override;
    Bytes save() override;
    bool hasFiniteParameterValues() override;
    bool processesFiniteAudio() override;

    LevrinAudioProcessor& getProcessor() noexcept { return processor; }

private:
    static constexpr double kSampleRate = 48000.0;
    static constexpr int kBlockSamples = 64;

    LevrinAudioProcessor processor;
    juce::AudioBuffer<float> block{ 2, kBlockSamples };
    juce::MidiBuffer midi;
};
