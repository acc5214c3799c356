/*
 * Serves, on the message thread, what every editor's EditorRunLoop forwards. The constructor
 * installs a factory in the framework's run-loop hook, so each editor run loop is made against
 * this table; the destructor clears the hook and unwatches the descriptors left. Each descriptor
 * is watched once through the Linux event loop however many registrations name it, and a ready
 * descriptor is passed to each handler registered for it. Timers are framework timers keyed by
 * handler. editorRunLoopMade and editorRunLoopGone keep a count of live run loops, and its fall to
 * zero abandons leftover registrations.
 */
#include "RunLoopTable.h"

#include "EditorRunLoop.h"

#include <algorithm>
#include <iostream>
#include <set>
#include <utility>

namespace juce
{
// The project's build of the framework's VST3 hosting asks this for every editor's run loop when
// it is set (cmake/framework/vst3-host-editor-run-loops.patch).
extern std::function<std::shared_ptr<Steinberg::Linux::IRunLoop>()> makeVST3EditorRunLoop;
} // namespace juce

using Steinberg::Linux::FileDescriptor;

// Calls its handler on the message thread at the given interval; destroying it stops the timer,
// which is how unregistering or replacing a timer takes effect.
class RunLoopTable::HandlerTimer : private juce::Timer
{
public:
    HandlerTimer (Steinberg::Linux::ITimerHandler& timerHandler, int milliseconds)
        : handler (timerHandler)
    {
        startTimer (milliseconds);
    }

private:
    void timerCallback() override { handler.onTimer(); }

    Steinberg::Linux::ITimerHandler& handler;
};

RunLoopTable::RunLoopTable (Unregistering unregisteringWay)
    : unregistering (unregisteringWay)
{
    // The lambda captures this, which is why the destructor clears the hook before the table goes.
    juce::makeVST3EditorRunLoop = [this] { return std::make_shared<EditorRunLoop> (*this); };
}

RunLoopTable::~RunLoopTable()
{
    juce::makeVST3EditorRunLoop = nullptr;

    for (auto descriptor : watchedDescriptors)
        juce::LinuxEventLoop::unregisterFdCallback (descriptor);
}

Steinberg::tresult RunLoopTable::registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                       FileDescriptor descriptor)
{
    if (handler == nullptr)
        return Steinberg::kInvalidArgument;

    // One counted reference per registration: a handler registered twice is released twice when
    // all its registrations are dropped.
    handler->addRef();
    // Duplicates are kept, so the same handler and descriptor registered twice are two entries.
    registrations.push_back ({ handler, descriptor });

    // insert reports true only the first time a descriptor is seen, so the event loop gets one
    // callback per descriptor.
    if (watchedDescriptors.insert (descriptor).second)
        juce::LinuxEventLoop::registerFdCallback (descriptor, [this] (int ready) { serve (ready); });

    return Steinberg::kResultTrue;
}

Steinberg::tresult RunLoopTable::unregisterEventHandler (Steinberg::Linux::IEventHandler* handler)
{
    // Empty when the handler has no registration, including a null handler.
    const auto dropped = takeRegistrationsToDrop (handler);

    if (dropped.empty())
        return Steinberg::kInvalidArgument;

    // Descriptors no registration names any longer are unwatched before each dropped
    // registration's reference is released.
    stopWatchingUnused (dropped);

    for (const auto& registration : dropped)
        registration.handler->release();

    return Steinberg::kResultTrue;
}

Steinberg::tresult RunLoopTable::registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds)
{
    // A zero interval is rejected along with a null handler.
    if (handler == nullptr || milliseconds == 0)
        return Steinberg::kInvalidArgument;

    // Registering the same handler again replaces its timer, destroying the old one, so each
    // handler has at most one timer, at the latest interval.
    timers[handler] = std::make_unique<HandlerTimer> (*handler, (int) milliseconds);
    return Steinberg::kResultTrue;
}

Steinberg::tresult RunLoopTable::unregisterTimer (Steinberg::Linux::ITimerHandler* handler)
{
    return timers.erase (handler) > 0 ? Steinberg::kResultTrue : Steinberg::kInvalidArgument;
}

void RunLoopTable::editorRunLoopMade()
{
    ++editorRunLoops;
}

void RunLoopTable::editorRunLoopGone()
{
    // Leftovers are abandoned only when the last live editor run loop goes.
    if (--editorRunLoops == 0 && ! registrations.empty())
        abandonRegistrations();
}

RunLoopTable::Holdings RunLoopTable::getHoldings() const
{
    // Example: handler A registered on descriptor 5 twice and on 6 once gives 3 registrations and
    // 2 distinct pairs.
    std::set<std::pair<Steinberg::Linux::IEventHandler*, FileDescriptor>> pairs;
    for (const auto& registration : registrations)
        pairs.emplace (registration.handler, registration.descriptor);

    return { registrations.size(), pairs.size(), abandoned };
}

void RunLoopTable::serve (FileDescriptor descriptor)
{
    // A handler may unregister itself or another while it is served: each is asked again before
    // it is called, once however often it registered the descriptor.
    std::vector<Steinberg::Linux::IEventHandler*> handlers;
    // Handlers are collected first, each once, because serving one may change registrations.
    for (const auto& registration : registrations)
        if (registration.descriptor == descriptor &&
            std::find (handlers.begin(), handlers.end(), registration.handler) == handlers.end())
            handlers.push_back (registration.handler);

    for (auto* handler : handlers)
        if (isServed (handler, descriptor))
            handler->onFDIsSet (descriptor);
}

bool RunLoopTable::isServed (Steinberg::Linux::IEventHandler* handler, FileDescriptor descriptor) const
{
    return std::any_of (registrations.begin(), registrations.end(),
                        [handler, descriptor] (const Registration& registration)
                        { return registration.handler == handler && registration.descriptor == descriptor; });
}

std::vector<RunLoopTable::Registration>
RunLoopTable::takeRegistrationsToDrop (Steinberg::Linux::IEventHandler* handler)
{
    std::vector<Registration> dropped;

    for (auto entry = registrations.begin(); entry != registrations.end();)
    {
        // With firstRegistration only the earliest matching entry is dropped per call: A on
        // descriptors 5 then 6 loses 5 on the first call and 6 on the second.
        const auto drops = entry->handler == handler &&
                           (dropped.empty() || unregistering == Unregistering::everyRegistration);

        if (drops)
        {
            dropped.push_back (*entry);
            entry = registrations.erase (entry);
        }
        else
        {
            ++entry;
        }
    }

    return dropped;
}

void RunLoopTable::stopWatchingUnused (const std::vector<Registration>& dropped)
{
    for (const auto& droppedRegistration : dropped)
    {
        const auto descriptor = droppedRegistration.descriptor;
        const auto stillUsed = std::any_of (registrations.begin(), registrations.end(),
                                            [descriptor] (const Registration& registration)
                                            { return registration.descriptor == descriptor; });

        // The erase count guards against unregistering a descriptor twice when two dropped entries
        // share it.
        if (! stillUsed && watchedDescriptors.erase (descriptor) > 0)
            juce::LinuxEventLoop::unregisterFdCallback (descriptor);
    }
}

void RunLoopTable::abandonRegistrations()
{
    // Every editor's view has been removed and released: a plug-in whose handlers go with its
    // last editor has deleted them, so they are neither called nor released again.
    std::cerr << "LevrinEditorHost: " << registrations.size()
              << " event handler registrations outlived the last editor; the table lets go of them"
              << std::endl;

    // Counts over the table's whole life, across every time the last editor went.
    abandoned += registrations.size();
    // registrations is emptied before stopWatchingUnused, so none of the left entries counts as
    // still in use and all their descriptors are unwatched; no handler is called or released.
    const auto left = std::exchange (registrations, {});
    stopWatchingUnused (left);
}
