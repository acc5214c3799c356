#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The host's window around a plug-in's editor: a fixed-size desktop window at the place its
    owner gives. It leaves closing to its owner, who deletes the editor after the window lets go
    of it. */
class PluginWindow : public juce::DocumentWindow
{
public:
    PluginWindow (const juce::String& title, juce::AudioProcessorEditor& editor, juce::Point<int> topLeft);
    ~PluginWindow() override;

    void closeButtonPressed() override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWindow)
};
