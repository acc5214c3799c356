#pragma once

#include "WebToggleButtonRelay.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace levrin::web
{
/** Keeps a parameter and a toggle relay in step. The page's toggles are complete gestures;
    every change of the parameter, from any thread, reaches the page on the message thread. */
class WebToggleButtonParameterAttachment : private WebToggleButtonRelay::Listener
{
public:
    WebToggleButtonParameterAttachment (juce::RangedAudioParameter& parameter, WebToggleButtonRelay& relay,
                                        juce::UndoManager* undoManager);
    ~WebToggleButtonParameterAttachment() override;

private:
    void toggleStateChanged (bool newState) override;
    void initialUpdateRequested() override;

    void sendInitialUpdate();

    juce::RangedAudioParameter& parameter;
    WebToggleButtonRelay& relay;
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE (WebToggleButtonParameterAttachment)
};
} // namespace levrin::web
