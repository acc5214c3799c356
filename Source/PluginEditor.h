#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class LevrinAudioProcessor;

/** The plug-in's window. Until the page lands it shows the framework's
    generic parameter controls. */
class LevrinAudioProcessorEditor final : public juce::GenericAudioProcessorEditor
{
public:
    explicit LevrinAudioProcessorEditor (LevrinAudioProcessor&);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevrinAudioProcessorEditor)
};
