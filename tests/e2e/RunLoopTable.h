#pragma once

#include <juce_events/juce_events.h>
#include <pluginterfaces/gui/iplugview.h>

#include <map>
#include <memory>
#include <set>

/** The host's one table of what plug-ins ask its run loop to serve, for a host that hands each
    editor a run loop object of its own (an EditorRunLoop) forwarding here, as some hosts do.
    Event handlers are keyed by the handler: whichever editor's object a handler registers a
    descriptor through, the host serves it, and unregistering the handler through any of them
    drops every descriptor it registered. Timers are keyed by their handler too.

    While a table lives, every editor window the framework's VST3 hosting opens gets an
    EditorRunLoop of its own forwarding to it. Message thread only. */
class RunLoopTable
{
public:
    RunLoopTable();
    ~RunLoopTable();

    Steinberg::tresult registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                             Steinberg::Linux::FileDescriptor descriptor);
    Steinberg::tresult unregisterEventHandler (Steinberg::Linux::IEventHandler* handler);
    Steinberg::tresult registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                      Steinberg::Linux::TimerInterval milliseconds);
    Steinberg::tresult unregisterTimer (Steinberg::Linux::ITimerHandler* handler);

private:
    class HandlerTimer;

    void serve (Steinberg::Linux::FileDescriptor descriptor);
    bool isServed (Steinberg::Linux::IEventHandler* handler,
                   Steinberg::Linux::FileDescriptor descriptor) const;
    void stopWatchingUnused (const std::set<Steinberg::Linux::FileDescriptor>& descriptors);

    std::map<Steinberg::Linux::IEventHandler*, std::set<Steinberg::Linux::FileDescriptor>>
        descriptorsByHandler;
    std::set<Steinberg::Linux::FileDescriptor> watchedDescriptors;
    std::map<Steinberg::Linux::ITimerHandler*, std::unique_ptr<HandlerTimer>> timers;

    JUCE_DECLARE_NON_COPYABLE (RunLoopTable)
};
