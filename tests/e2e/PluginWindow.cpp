#include "PluginWindow.h"

namespace
{
constexpr int kWindowLeft = 40, kWindowTop = 40;
}

PluginWindow::PluginWindow (const juce::String& title, juce::AudioProcessorEditor& editor)
    : juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (true);
    setContentNonOwned (&editor, true);
    setResizable (false, false);
    setTopLeftPosition (kWindowLeft, kWindowTop);
    setVisible (true);
}

PluginWindow::~PluginWindow()
{
    clearContentComponent();
}
