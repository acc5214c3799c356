#pragma once

#include <juce_events/juce_events.h>
#include <pluginterfaces/gui/iplugview.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

/** The host's one table of what plug-ins ask its run loop to serve, for a host that hands each
    editor a run loop object of its own (an EditorRunLoop) forwarding here, as some hosts do.
    Event handlers are keyed by the handler: whichever editor's object a handler registers a
    descriptor through, the host serves it, and unregistering the handler through any of them
    drops what it registered, all of it at once or its first registration per call, as hosts
    differ. Each registration holds a counted reference to its handler. Timers are keyed by their
    handler too.

    An editor's run loop object lives from before the plug-in's view is attached until after the
    view is released. Once the last one has gone, a handler still registered is one its plug-in
    may have deleted with its last editor: the table reports those registrations and lets go of
    them without calling or releasing the handler.

    While a table lives, every editor window the framework's VST3 hosting opens gets an
    EditorRunLoop of its own forwarding to it. Message thread only. */
class RunLoopTable
{
public:
    enum class Unregistering
    {
        everyRegistration,
        firstRegistration
    };

    struct Holdings
    {
        size_t registrations = 0;
        // Distinct pairs of handler and descriptor among the registrations.
        size_t descriptors = 0;
        // Registrations let go of when the last editor's run loop went.
        size_t abandoned = 0;
    };

    explicit RunLoopTable (Unregistering unregistering);
    ~RunLoopTable();

    Steinberg::tresult registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                             Steinberg::Linux::FileDescriptor descriptor);
    Steinberg::tresult unregisterEventHandler (Steinberg::Linux::IEventHandler* handler);
    Steinberg::tresult registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                      Steinberg::Linux::TimerInterval milliseconds);
    Steinberg::tresult unregisterTimer (Steinberg::Linux::ITimerHandler* handler);

    /** Told by each editor's run loop object as it comes and goes. */
    void editorRunLoopMade();
    void editorRunLoopGone();

    Holdings getHoldings() const;

private:
    struct Registration
    {
        Steinberg::Linux::IEventHandler* handler;
        Steinberg::Linux::FileDescriptor descriptor;
    };

    class HandlerTimer;

    void serve (Steinberg::Linux::FileDescriptor descriptor);
    bool isServed (Steinberg::Linux::IEventHandler* handler,
                   Steinberg::Linux::FileDescriptor descriptor) const;
    std::vector<Registration> takeRegistrationsToDrop (Steinberg::Linux::IEventHandler* handler);
    void stopWatchingUnused (const std::vector<Registration>& dropped);
    void abandonRegistrations();

    const Unregistering unregistering;
    // In the order they were made.
    std::vector<Registration> registrations;
    std::set<Steinberg::Linux::FileDescriptor> watchedDescriptors;
    std::map<Steinberg::Linux::ITimerHandler*, std::unique_ptr<HandlerTimer>> timers;
    int editorRunLoops = 0;
    size_t abandoned = 0;

    JUCE_DECLARE_NON_COPYABLE (RunLoopTable)
};
