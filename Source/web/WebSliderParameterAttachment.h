#pragma once

#include "WebSliderRelay.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace levrin::web
{
/** Keeps a parameter and a slider relay in step. The page's values between drag start and
    drag end form one gesture; a value outside a drag is a plain change. Every change of the
    parameter, from any thread, reaches the page on the message thread. */
class WebSliderParameterAttachment : private WebSliderRelay::Listener
{
public:
    WebSliderParameterAttachment (juce::RangedAudioParameter& parameter, WebSliderRelay& relay,
                                  juce::UndoManager* undoManager);
    ~WebSliderParameterAttachment() override;

private:
    void sliderValueChanged (WebSliderRelay*) override;
    void sliderDragStarted (WebSliderRelay*) override;
    void sliderDragEnded (WebSliderRelay*) override;
    void initialUpdateRequested (WebSliderRelay*) override;

    void sendInitialUpdate();
    juce::NamedValueSet properties() const;

    juce::RangedAudioParameter& parameter;
    WebSliderRelay& relay;
    juce::ParameterAttachment attachment;
    bool gestureInProgress = false;

    JUCE_DECLARE_NON_COPYABLE (WebSliderParameterAttachment)
};
} // namespace levrin::web
