/*
 * Shared plumbing of the relays. buildOptions adds an event listener on eventId and registers the
 * relay for view lifetime calls. Incoming payloads are routed by their eventType to the value,
 * initial-update or other handlers. Outgoing events are objects carrying eventType plus the given
 * properties.
 */
#include "WebRelay.h"

namespace levrin::web
{
WebRelay::WebRelay (juce::StringRef nameIn, juce::StringRef eventIdPrefix,
                    juce::StringRef initialisationDataKeyIn)
    : name (nameIn)
    , eventId (juce::String (eventIdPrefix) + name)
    , initialisationDataKey (initialisationDataKeyIn)
{
}

WebBrowserOptions WebRelay::buildOptions (const WebBrowserOptions& initialOptions)
{
    return initialOptions
        .withEventListener (eventId, [this] (const juce::var& payload) { handlePageEvent (payload); })
        .withInitialisationData (initialisationDataKey, name)
        .withWebViewLifetimeListener (this);
}

void WebRelay::webViewConstructed (PageEventSink* newView)
{
    view = newView;
}

void WebRelay::webViewDestructed (PageEventSink* oldView)
{
    // The pointer is cleared only when the departing view is the one held, so a newer view is kept
    // if the old one is destroyed after the new one is constructed.
    if (view == oldView)
        view = nullptr;
}

void WebRelay::sendProperties (const juce::NamedValueSet& properties)
{
    send ("propertiesChanged", properties);
}

void WebRelay::sendValue (const juce::var& value)
{
    juce::NamedValueSet properties;
    properties.set ("value", value);
    send ("valueChanged", properties);
}

void WebRelay::handleOtherEvent (const juce::String&) {}

void WebRelay::handlePageEvent (const juce::var& payload)
{
    const auto eventType = payload["eventType"].toString();

    if (eventType == "valueChanged")
        handleValueFromPage (payload["value"]);
    else if (eventType == "requestInitialUpdate")
        handleInitialUpdateRequest();
    else
        handleOtherEvent (eventType);
}

void WebRelay::send (const juce::String& eventType, const juce::NamedValueSet& properties)
{
    // Events sent before webViewConstructed or after webViewDestructed are dropped, not queued.
    if (view == nullptr)
        return;

    auto event = std::make_unique<juce::DynamicObject>();
    event->setProperty ("eventType", eventType);

    for (const auto& property : properties)
        event->setProperty (property.name, property.value);

    view->emitEventIfBrowserIsVisible (eventId, event.release());
}
} // namespace levrin::web
