#include "PluginWindow.h"

PluginWindow::PluginWindow (const juce::String& title, juce::AudioProcessorEditor& editor,
                            juce::Point<int> topLeft)
    : juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::closeButton, false)
{
    // The native window is made once its content, size and place are set: each size it is given
    // before it is mapped waits for the window manager, and one that falls behind under load
    // hands an earlier size back after the later ones, which the window would then keep.
    setUsingNativeTitleBar (true);
    setContentNonOwned (&editor, true);
    setResizable (false, false);
    setTopLeftPosition (topLeft);
    addToDesktop();
    setVisible (true);
}

PluginWindow::~PluginWindow()
{
    clearContentComponent();
}
