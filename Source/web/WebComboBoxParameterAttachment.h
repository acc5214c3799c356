#pragma once

#include "WebComboBoxRelay.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace levrin::web
{
/** Keeps a discrete parameter and a combo-box relay in step. The page's choices are complete
    gestures; every change of the parameter, from any thread, reaches the page on the message
    thread. The page is sent the parameter's value strings as its choices. */
class WebComboBoxParameterAttachment : private WebComboBoxRelay::Listener
{
public:
    WebComboBoxParameterAttachment (juce::RangedAudioParameter& parameter, WebComboBoxRelay& relay,
                                    juce::UndoManager* undoManager);
    ~WebComboBoxParameterAttachment() override;

private:
    void valueChanged (float newNormalisedValue) override;
    void initialUpdateRequested() override;

    void sendInitialUpdate();

    juce::RangedAudioParameter& parameter;
    WebComboBoxRelay& relay;
    const juce::StringArray choices;
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE (WebComboBoxParameterAttachment)
};
} // namespace levrin::web
