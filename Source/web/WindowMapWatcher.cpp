#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "WindowMapWatcher.h"

#include "FrameworkDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace levrin::web
{
namespace
{
std::atomic<const ::Display*> watcherConnection{ nullptr };

/** A connection to the framework's X server, whatever DISPLAY says by now. */
::Display* openConnection()
{
    const auto frameworkDisplay = getFrameworkDisplayName();
    return ::XOpenDisplay (frameworkDisplay.empty() ? nullptr : frameworkDisplay.c_str());
}
} // namespace

JUCE_IMPLEMENT_SINGLETON (WindowMapWatcher)

WindowMapWatcher::WindowMapWatcher()
    : connection (openConnection())
{
    if (connection == nullptr)
        return;

    watcherConnection = connection;
    juce::LinuxEventLoop::registerFdCallback (::XConnectionNumber (connection),
                                              [this] (int) { dispatchPendingEvents(); });
}

WindowMapWatcher::~WindowMapWatcher()
{
    clearSingletonInstance();

    if (connection == nullptr)
        return;

    juce::LinuxEventLoop::unregisterFdCallback (::XConnectionNumber (connection));
    ::XCloseDisplay (connection);
    watcherConnection = nullptr;
}

WindowMapWatcher* WindowMapWatcher::get()
{
    auto* watcher = getInstance();
    return watcher->connection != nullptr ? watcher : nullptr;
}

bool WindowMapWatcher::isWatcherConnection (const _XDisplay* display) noexcept
{
    return display != nullptr && display == watcherConnection.load();
}

bool WindowMapWatcher::watch (WindowId window, Observer& observer)
{
    auto watched = windows.find (window);

    if (watched == windows.end())
    {
        auto started = startWatching (window);
        if (! started.has_value())
            return false;

        watched = windows.emplace (window, std::move (*started)).first;
    }

    watched->second.observers.insert (&observer);
    return true;
}

void WindowMapWatcher::unwatch (WindowId window, Observer& observer)
{
    const auto watched = windows.find (window);
    if (watched == windows.end())
        return;

    watched->second.observers.erase (&observer);

    if (watched->second.observers.empty())
    {
        windows.erase (watched);
        ::XSelectInput (connection, window, NoEventMask);
        ::XFlush (connection);
    }
}

void WindowMapWatcher::forget (Observer& observer)
{
    observersToTell.erase (&observer);

    for (auto watched = windows.begin(); watched != windows.end();)
    {
        const auto window = (watched++)->first;
        unwatch (window, observer);
    }
}

const WindowMapWatcher::WindowState* WindowMapWatcher::find (WindowId window) const
{
    const auto watched = windows.find (window);
    return watched != windows.end() ? &watched->second.state : nullptr;
}

//==============================================================================
std::optional<WindowMapWatcher::WatchedWindow> WindowMapWatcher::startWatching (WindowId window)
{
    // Chosen before asking, so that every change after the answers comes as an event. A window
    // already gone answers with errors, which the layer's X error filter absorbs.
    ::XSelectInput (connection, window, StructureNotifyMask);

    const auto stateSerial = NextRequest (connection);
    XWindowAttributes attributes{};
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int childCount = 0;
    const auto exists = ::XGetWindowAttributes (connection, window, &attributes) != 0 &&
                        ::XQueryTree (connection, window, &root, &parent, &children, &childCount) != 0;

    if (children != nullptr)
        ::XFree (children);

    // Events read with the answers wait in the connection's queue, where its descriptor no
    // longer shows them.
    triggerAsyncUpdate();

    if (! exists)
        return std::nullopt;

    WatchedWindow watched;
    watched.state.mapped = attributes.map_state != IsUnmapped;
    watched.state.parent = parent != root ? parent : 0;
    watched.root = root;
    watched.stateSerial = stateSerial;
    return watched;
}

void WindowMapWatcher::handleAsyncUpdate()
{
    dispatchPendingEvents();
}

void WindowMapWatcher::dispatchPendingEvents()
{
    // Observers hear of each event before the next is applied: a window unmapped and mapped again
    // within one batch of events was hidden and shown again, which the state after the batch
    // would not tell.
    while (::XPending (connection) > 0)
    {
        XEvent event;
        ::XNextEvent (connection, &event);

        if (! isMappedAgainAtOnce (event))
            apply (event);

        tellObservers();
    }
}

bool WindowMapWatcher::isMappedAgainAtOnce (const XEvent& event)
{
    // As an embedding does while an editor opens: the window's map follows its unmap with no
    // other event of a watched window between. Nobody could see it hidden; both are dropped.
    if (event.type != UnmapNotify || event.xany.send_event != False || ::XPending (connection) == 0)
        return false;

    XEvent next;
    ::XPeekEvent (connection, &next);

    if (next.type != MapNotify || next.xany.send_event != False || next.xany.window != event.xany.window)
        return false;

    ::XNextEvent (connection, &next);
    return true;
}

void WindowMapWatcher::apply (const XEvent& event)
{
    // Events that clients send each other say nothing certain about the window.
    if (event.xany.send_event != False)
        return;

    const auto watched = windows.find (event.xany.window);
    if (watched == windows.end() || event.xany.serial < watched->second.stateSerial)
        return;

    auto& state = watched->second.state;
    const auto root = watched->second.root;
    const auto toTell = watched->second.observers;

    switch (event.type)
    {
        case MapNotify:
            state.mapped = true;
            break;
        case UnmapNotify:
            state.mapped = false;
            break;
        case ReparentNotify:
            state.parent = event.xreparent.parent != root ? event.xreparent.parent : 0;
            break;
        case DestroyNotify:
            windows.erase (watched);
            break;
        default:
            return;
    }

    observersToTell.insert (toTell.begin(), toTell.end());
}

void WindowMapWatcher::tellObservers()
{
    // Taken one at a time: an observer that is told may watch other windows, or make another
    // observer forget.
    while (! observersToTell.empty())
    {
        auto* observer = *observersToTell.begin();
        observersToTell.erase (observersToTell.begin());
        observer->watchedWindowChanged();
    }
}
} // namespace levrin::web
