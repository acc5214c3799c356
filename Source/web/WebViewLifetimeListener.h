#pragma once

namespace levrin::web
{
class PageEventSink;

/** Told by the browser view when it has been made and when it is going, so that a relay
    knows where to send its events. Both calls come on the message thread. */
class WebViewLifetimeListener
{
public:
    virtual ~WebViewLifetimeListener() = default;

    virtual void webViewConstructed (PageEventSink* view) = 0;
    virtual void webViewDestructed (PageEventSink* view) = 0;
};
} // namespace levrin::web
