#pragma once

#include "WebRelay.h"

namespace levrin::web
{
/** The plug-in's end of a toggle state in the page: a boolean both ways. */
class WebToggleButtonRelay : public WebRelay
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void toggleStateChanged (bool newState) = 0;
        virtual void initialUpdateRequested() = 0;
    };

    explicit WebToggleButtonRelay (juce::StringRef relayName);

    /** Stores the state and sends it to the page. */
    void setToggleState (bool newState);
    bool getToggleState() const noexcept { return state; }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

private:
    void handleValueFromPage (const juce::var& newValue) override;
    void handleInitialUpdateRequest() override;

    bool state = false;
    juce::ListenerList<Listener> listeners;
};
} // namespace levrin::web
