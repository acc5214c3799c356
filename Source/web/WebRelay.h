#pragma once

#include "PageEventSink.h"
#include "WebBrowserOptions.h"

namespace levrin::web
{
/** What the three relay kinds share: a name by which the page's bridge finds the relay, the
    event id "<prefix><name>" on which the two sides talk, and the browser view to talk to.

    A relay is added to the browser view's options with withOptionsFrom, and must outlive
    the view. Message thread only. */
class WebRelay : public OptionsBuilder<WebBrowserOptions>, public WebViewLifetimeListener
{
public:
    const juce::String& getName() const noexcept { return name; }
    const juce::Identifier& getEventId() const noexcept { return eventId; }

    /** Adds the relay's event handler, its name for the page's bridge and itself as a lifetime
        listener. */
    WebBrowserOptions buildOptions (const WebBrowserOptions& initialOptions) override;

    void webViewConstructed (PageEventSink* view) override;
    void webViewDestructed (PageEventSink* view) override;

    /** Sends the control's properties (range, name, choices...) to the page. */
    void sendProperties (const juce::NamedValueSet& properties);

protected:
    WebRelay (juce::StringRef name, juce::StringRef eventIdPrefix, juce::StringRef initialisationDataKey);

    void sendValue (const juce::var& value);

    virtual void handleValueFromPage (const juce::var& value) = 0;
    virtual void handleInitialUpdateRequest() = 0;

    /** Events other than a value or an initial update request; a slider's drag start and end. */
    virtual void handleOtherEvent (const juce::String& eventType);

private:
    void handlePageEvent (const juce::var& payload);
    void send (const juce::String& eventType, const juce::NamedValueSet& properties);

    const juce::String name;
    const juce::Identifier eventId;
    const juce::String initialisationDataKey;
    PageEventSink* view = nullptr;
};
} // namespace levrin::web
