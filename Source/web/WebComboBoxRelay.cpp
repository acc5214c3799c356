/*
 * Combo-box relay whose events use the "__juce__comboBox" prefix plus the relay name. A page value
 * must be a number; it is clamped to 0..1 and passed on to listeners. setValue stores and sends
 * the plug-in side's value.
 */
#include "WebComboBoxRelay.h"

namespace levrin::web
{
WebComboBoxRelay::WebComboBoxRelay (juce::StringRef relayName)
    : WebRelay (relayName, "__juce__comboBox", "__juce__comboBoxes")
{
}

void WebComboBoxRelay::setValue (float newNormalisedValue)
{
    value = newNormalisedValue;
    sendValue (value);
}

void WebComboBoxRelay::handleValueFromPage (const juce::var& newValue)
{
    // Strings, booleans and other non-numeric payloads are dropped, and no listener is called.
    if (! (newValue.isDouble() || newValue.isInt() || newValue.isInt64()))
        return;

    value = juce::jlimit (0.0f, 1.0f, static_cast<float> (static_cast<double> (newValue)));
    listeners.call ([this] (Listener& listener) { listener.valueChanged (value); });
}

void WebComboBoxRelay::handleInitialUpdateRequest()
{
    listeners.call ([] (Listener& listener) { listener.initialUpdateRequested(); });
}
} // namespace levrin::web
