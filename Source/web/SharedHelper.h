#pragma once

#include "HelperProcess.h"
#include "RestartBudget.h"

#include <juce_events/juce_events.h>

#include <map>

namespace levrin::web
{
/** The one helper program of the host process, serving every browser view in it: each view
    attaches as a client and gets a view id that the frames between them carry.

    The helper starts with the first view and ends kLingerMs after the last one goes, so a host
    that closes an editor and opens one again at once reuses it. When it ends while views are
    attached, every view is told; a new helper starts by itself within the limits of a
    RestartBudget, or when a view asks (startIfStopped()). Message thread only. */
class SharedHelper final : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    class Client
    {
    public:
        virtual ~Client() = default;

        /** A helper is running: the client sends what creates its view there. */
        virtual void helperStarted() = 0;

        /** A frame the helper sent about the client's view. */
        virtual void handleFrame (const Frame& frame) = 0;

        /** The helper ended; restarting tells whether a new one is on its way by itself. */
        virtual void helperEnded (bool restarting) = 0;

        /** The id that frames about this client's view carry; set when it attaches. */
        std::uint32_t getViewId() const noexcept { return viewId; }

    private:
        friend class SharedHelper;
        std::uint32_t viewId = 0;
    };

    static constexpr int kLingerMs = 5000;

    SharedHelper() = default;
    ~SharedHelper() override;

    /** Adds a client and gives it its view id. A helper starts if none is running; the
        client's helperStarted() is called before this returns when one runs. */
    void attach (Client& client);

    /** Removes a client's view; the helper ends a while after the last one. */
    void detach (Client& client);

    /** Sends a frame without waiting; false when no helper runs to take it. */
    bool send (const Frame& frame, HelperProcess::Delivery delivery = HelperProcess::Delivery::queueWhenBusy);

    /** Starts a helper when none runs, for a view that is shown again. */
    void startIfStopped();

    /** The process's instance. The ChildReaper that collects its helpers is made before it: the
        framework deletes such objects in the reverse order of their making, so the reaper is
        still there when this one lets its helper go. */
    static SharedHelper& get();

    JUCE_DECLARE_SINGLETON (SharedHelper, false)

private:
    void start();
    void routeFrame (const Frame& frame);
    void helperEnded();
    void timerCallback() override;

    std::unique_ptr<HelperProcess> helper;
    std::map<std::uint32_t, Client*> clients;
    std::uint32_t nextViewId = 1;
    bool helperShowedAWindow = false;
    RestartBudget restartBudget;

    JUCE_DECLARE_NON_COPYABLE (SharedHelper)
};
} // namespace levrin::web
