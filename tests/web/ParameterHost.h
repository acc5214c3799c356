/*
 * A processor with no audio, editor, programs or state, which owns three real parameters: a float
 * gain in dB, a bool mono switch and a three-way mode choice. Relays and attachments in the tests
 * bind to these, so their value changes and gestures reach listeners the same way a host sees
 * them.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace levrin::web::test
{
/** The smallest processor that owns parameters, so gestures reach a host as in the plug-in. */
class ParameterHost : public juce::AudioProcessor
{
public:
    ParameterHost()
    {
        // addParameter takes ownership. The parameters get indices 0, 1 and 2 in the order they
        // are added, which the page receives as parameterIndex. Gain spans -40 to 40 dB in steps
        // of 0.1 and starts at 0.
        addParameter (gain = new juce::AudioParameterFloat (
                          { "gain", 1 }, "Gain", juce::NormalisableRange<float> (-40.0f, 40.0f, 0.1f), 0.0f,
                          juce::AudioParameterFloatAttributes().withLabel ("dB")));
        addParameter (mono = new juce::AudioParameterBool ({ "mono", 1 }, "Mono", false));
        addParameter (
            mode = new juce::AudioParameterChoice ({ "mode", 1 }, "Mode", { "Off", "Encode", "Decode" }, 0));
    }

    // Non-owning; valid as long as the processor lives.
    juce::AudioParameterFloat* gain;
    juce::AudioParameterBool* mono;
    juce::AudioParameterChoice* mode;

    const juce::String getName() const override { return "ParameterHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace levrin::web::test
