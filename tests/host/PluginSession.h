#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** One instance of a VST3 plug-in loaded from its bundle, driven as a host drives it:
    description, parameters, block-by-block processing and the host's state.

    Construct and use it on the message thread; every failure throws std::runtime_error.
*/
class PluginSession
{
public:
    explicit PluginSession (const juce::File& bundle);
    ~PluginSession();

    const juce::PluginDescription& getDescription() const noexcept { return description; }

    /** The loaded instance itself, for hosts that drive it further (editor, audio thread). */
    juce::AudioPluginInstance& getInstance() const noexcept { return *plugin; }

    /** The host's view of the parameters, in the order the plug-in lists them. */
    juce::Array<juce::AudioProcessorParameter*> getParameters() const;
    juce::AudioProcessorParameter& getParameter (const juce::String& name) const;
    void setParameter (const juce::String& name, float normalisedValue);

    void prepare (double sampleRate, int blockSizeSamples);

    /** Processes the programme in place, in blocks of the prepared size. */
    void render (juce::AudioBuffer<float>& programme);

    /** The state a host stores in its session, and its restore. */
    juce::MemoryBlock saveState();
    void restoreState (const juce::MemoryBlock& hostState);

private:
    static juce::PluginDescription describeBundle (juce::VST3PluginFormat& format, const juce::File& bundle);

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    int preparedBlockSizeSamples = 0;
};
