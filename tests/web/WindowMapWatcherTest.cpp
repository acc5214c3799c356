// The window map watcher against a real X server: a window's state comes from the server when it
// is watched, and events queued from an earlier watch of the same window do not overturn it.
#include "MessageLoop.h"
#include "WindowMapping.h"

#include "web/FrameworkXErrorFilter.h"
#include "web/WindowMapWatcher.h"

#include <cstdint>
#include <gtest/gtest.h>

// After the test framework, whose names Xlib's macros would replace.
#include <X11/Xlib.h>

namespace levrin::web
{
namespace
{
using test::onMessageThread;
using test::waitUntil;
using namespace std::chrono_literals;

/** A window of a connection of its own, which no window manager handles: it is mapped and
    unmapped at once when asked. */
class ScratchWindow
{
public:
    explicit ScratchWindow (bool mapped)
        : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;

        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        window = XCreateWindow (display, DefaultRootWindow (display), 0, 0, 64, 64, 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
        if (mapped)
            XMapWindow (display, window);

        XSync (display, False);
    }

    ~ScratchWindow()
    {
        if (display == nullptr)
            return;

        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    Window getId() const noexcept { return window; }

    /** Maps or unmaps it; the server has done so on return. */
    void setMapped (bool mapped) const
    {
        test::setWindowMapped (reinterpret_cast<void*> (static_cast<std::uintptr_t> (window)), mapped);
    }

private:
    Display* display;
    Window window = 0;
};

struct NoObserver final : WindowMapWatcher::Observer
{
    void watchedWindowChanged() override {}
};
} // namespace

TEST (WindowMapWatcher, EventsQueuedBeforeAWindowIsWatchedAgainLeaveItTheServersState)
{
    // As a host that moves an editor's container to another window and back within one batch of
    // events does: the window leaves the watched line with a change still queued, and comes back.
    // As with every view: a window destroyed right after the watcher lets go of it answers the
    // watcher's last request with an error, which the filter absorbs.
    onMessageThread (
        []
        {
            FrameworkXErrorFilter::install();
            return 0;
        });

    for (const auto mapped : { true, false })
    {
        const ScratchWindow window (mapped);
        NoObserver observer;

        const auto watchedAgain = onMessageThread (
            [&]
            {
                auto* watcher = WindowMapWatcher::get();
                if (watcher == nullptr || ! watcher->watch (window.getId(), observer))
                    return false;

                window.setMapped (! mapped);
                // Reads the change's event into the connection's queue without dispatching it.
                XSync (watcher->getConnection(), False);
                watcher->unwatch (window.getId(), observer);
                window.setMapped (mapped);
                return watcher->watch (window.getId(), observer);
            });
        ASSERT_TRUE (watchedAgain) << "mapped: " << mapped;

        const auto queueDispatched = []
        { return XEventsQueued (WindowMapWatcher::get()->getConnection(), QueuedAlready) == 0; };
        ASSERT_TRUE (waitUntil (queueDispatched, 20s));

        const auto watchedMapped = onMessageThread (
            [&]
            {
                auto* watcher = WindowMapWatcher::get();
                const auto* state = watcher->find (window.getId());
                const auto result = state != nullptr ? std::optional<bool> (state->mapped) : std::nullopt;
                watcher->forget (observer);
                return result;
            });
        EXPECT_EQ (watchedMapped, std::optional<bool> (mapped)) << "mapped: " << mapped;
    }
}
} // namespace levrin::web
