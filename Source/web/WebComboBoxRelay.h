#pragma once

#include "WebRelay.h"

namespace levrin::web
{
/** The plug-in's end of a combo-box state in the page. Its value is normalised: the choice
    index divided by (number of choices - 1). */
class WebComboBoxRelay : public WebRelay
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void valueChanged (float newNormalisedValue) = 0;
        virtual void initialUpdateRequested() = 0;
    };

    explicit WebComboBoxRelay (juce::StringRef relayName);

    /** Stores the normalised value and sends it to the page. */
    void setValue (float newNormalisedValue);
    float getValue() const noexcept { return value; }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

private:
    void handleValueFromPage (const juce::var& newValue) override;
    void handleInitialUpdateRequest() override;

    float value = 0.0f;
    juce::ListenerList<Listener> listeners;
};
} // namespace levrin::web
