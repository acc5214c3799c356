#pragma once

#include "WebRelay.h"

namespace levrin::web
{
/** The plug-in's end of a slider state in the page: the page sends scaled values and drag
    start / end, and is sent the slider's properties and value. */
class WebSliderRelay : public WebRelay
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void sliderValueChanged (WebSliderRelay*) = 0;
        virtual void sliderDragStarted (WebSliderRelay*) = 0;
        virtual void sliderDragEnded (WebSliderRelay*) = 0;
        virtual void initialUpdateRequested (WebSliderRelay*) = 0;
    };

    explicit WebSliderRelay (juce::StringRef relayName);

    /** Stores the scaled value and sends it to the page. */
    void setValue (float newScaledValue);

    /** The last scaled value, from either side. */
    float getValue() const noexcept { return value; }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

private:
    void handleValueFromPage (const juce::var& newValue) override;
    void handleInitialUpdateRequest() override;
    void handleOtherEvent (const juce::String& eventType) override;

    float value = 0.0f;
    juce::ListenerList<Listener> listeners;
};
} // namespace levrin::web
