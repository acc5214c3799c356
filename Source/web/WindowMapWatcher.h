#pragma once

#include <juce_events/juce_events.h>

#include <map>
#include <optional>
#include <set>

struct _XDisplay;
union _XEvent;

namespace levrin::web
{
/** Whether chosen X windows are mapped, and what their parents are, kept up to date from the
    X server's structure events: once a window is watched, knowing its state costs no request.

    The events come on an X connection of the watcher's own, served by the message loop: the
    framework's connection hands events for windows it did not make to nobody, and the windows
    that matter here are mostly the host's (the ancestors of an editor's window). Requests are
    made only to start watching a window that nobody watches yet. Message thread only. */
class WindowMapWatcher final : private juce::AsyncUpdater, private juce::DeletedAtShutdown
{
public:
    using WindowId = unsigned long;

    struct WindowState
    {
        bool mapped = false;
        /** The window's parent, or 0 when that is the root window. */
        WindowId parent = 0;
    };

    class Observer
    {
    public:
        virtual ~Observer() = default;

        /** A window the observer watches was mapped, unmapped, reparented or destroyed. */
        virtual void watchedWindowChanged() = 0;
    };

    WindowMapWatcher();
    ~WindowMapWatcher() override;

    /** The process's watcher, or nullptr when no X server can be reached. */
    static WindowMapWatcher* get();

    /** Tells the observer of the window's changes from now on; false, and nothing watched, when
        the window no longer exists. */
    bool watch (WindowId window, Observer& observer);

    /** Stops telling the observer of the window's changes. */
    void unwatch (WindowId window, Observer& observer);

    /** Stops telling the observer of any change: call it before the observer goes. */
    void forget (Observer& observer);

    /** The state of a watched window, or nullptr when nobody watches it or it was destroyed. */
    const WindowState* find (WindowId window) const;

    /** The connection the watcher makes its requests on. */
    _XDisplay* getConnection() const noexcept { return connection; }

    /** Whether a connection is a watcher's: X errors on it concern windows that went while it
        watched them. Any thread. */
    static bool isWatcherConnection (const _XDisplay* display) noexcept;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (WindowMapWatcher)

private:
    struct WatchedWindow
    {
        WindowState state;
        WindowId root = 0;
        /** The serial of the request that read the state: events of the window with an older
            serial (queued while it was watched before) are already in it, or out of date. */
        unsigned long stateSerial = 0;
        std::set<Observer*> observers;
    };

    std::optional<WatchedWindow> startWatching (WindowId window);
    void handleAsyncUpdate() override;
    void dispatchPendingEvents();
    bool isMappedAgainAtOnce (const _XEvent& event);
    void apply (const _XEvent& event);
    void tellObservers();

    _XDisplay* connection = nullptr;
    std::map<WindowId, WatchedWindow> windows;
    std::set<Observer*> observersToTell;

    JUCE_DECLARE_NON_COPYABLE (WindowMapWatcher)
};
} // namespace levrin::web
