/*
 * Slider relay. A numeric page value is stored as a scaled value and announced to listeners, who
 * read it back through getValue. Drag start and end arrive as other events and are forwarded.
 * setValue stores and sends the plug-in side's value.
 */
#include "WebSliderRelay.h"

namespace levrin::web
{
WebSliderRelay::WebSliderRelay (juce::StringRef relayName)
    : WebRelay (relayName, "__juce__slider", "__juce__sliders")
{
}

void WebSliderRelay::setValue (float newScaledValue)
{
    value = newScaledValue;
    sendValue (value);
}

void WebSliderRelay::handleValueFromPage (const juce::var& newValue)
{
    if (! (newValue.isDouble() || newValue.isInt() || newValue.isInt64()))
        return;

    // Not clamped here, unlike the combo-box relay.
    value = static_cast<float> (static_cast<double> (newValue));
    listeners.call ([this] (Listener& listener) { listener.sliderValueChanged (this); });
}

void WebSliderRelay::handleInitialUpdateRequest()
{
    listeners.call ([this] (Listener& listener) { listener.initialUpdateRequested (this); });
}

void WebSliderRelay::handleOtherEvent (const juce::String& eventType)
{
    // Any other event type is ignored.
    if (eventType == "sliderDragStarted")
        listeners.call ([this] (Listener& listener) { listener.sliderDragStarted (this); });
    else if (eventType == "sliderDragEnded")
        listeners.call ([this] (Listener& listener) { listener.sliderDragEnded (this); });
}
} // namespace levrin::web
