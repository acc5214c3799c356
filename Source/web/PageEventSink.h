#pragma once

#include <juce_core/juce_core.h>

namespace levrin::web
{
/** Where relays send their events for the page's bridge. The browser view is one; tests
    put a recording one in its place. */
class PageEventSink
{
public:
    virtual ~PageEventSink() = default;

    /** Delivers the payload to the page's listeners of eventId. Message thread only. */
    virtual void emitEventIfBrowserIsVisible (const juce::Identifier& eventId, const juce::var& payload) = 0;
};
} // namespace levrin::web
