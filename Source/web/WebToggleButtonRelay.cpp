/*
 * Toggle relay. The plug-in side sets and sends a boolean, and the page's value is passed to
 * listeners only when it is a real bool.
 */
#include "WebToggleButtonRelay.h"

namespace levrin::web
{
WebToggleButtonRelay::WebToggleButtonRelay (juce::StringRef relayName)
    : WebRelay (relayName, "__juce__toggle", "__juce__toggles")
{
}

void WebToggleButtonRelay::setToggleState (bool newState)
{
    state = newState;
    sendValue (state);
}

void WebToggleButtonRelay::handleValueFromPage (const juce::var& newValue)
{
    // A number such as 1 is rejected rather than converted.
    if (! newValue.isBool())
        return;

    state = static_cast<bool> (newValue);
    listeners.call ([this] (Listener& listener) { listener.toggleStateChanged (state); });
}

void WebToggleButtonRelay::handleInitialUpdateRequest()
{
    listeners.call ([] (Listener& listener) { listener.initialUpdateRequested(); });
}
} // namespace levrin::web
