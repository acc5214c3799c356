#include "PluginWindow.h"

PluginWindow::PluginWindow (const juce::String& title, juce::AudioProcessorEditor& editor,
                            juce::Point<int> topLeft)
    : juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (true);
    setContentNonOwned (&editor, true);
    setResizable (false, false);
    setTopLeftPosition (topLeft);
    setVisible (true);
}

PluginWindow::~PluginWindow()
{
    clearContentComponent();
}
