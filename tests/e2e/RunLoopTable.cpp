#include "RunLoopTable.h"

#include "EditorRunLoop.h"

#include <algorithm>
#include <vector>

namespace juce
{
// The project's build of the framework's VST3 hosting asks this for every editor's run loop when
// it is set (cmake/framework/vst3-host-editor-run-loops.patch).
extern std::function<std::shared_ptr<Steinberg::Linux::IRunLoop>()> makeVST3EditorRunLoop;
} // namespace juce

using Steinberg::Linux::FileDescriptor;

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

RunLoopTable::RunLoopTable()
{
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

    descriptorsByHandler[handler].insert (descriptor);

    if (watchedDescriptors.insert (descriptor).second)
        juce::LinuxEventLoop::registerFdCallback (descriptor, [this] (int ready) { serve (ready); });

    return Steinberg::kResultTrue;
}

Steinberg::tresult RunLoopTable::unregisterEventHandler (Steinberg::Linux::IEventHandler* handler)
{
    const auto entry = descriptorsByHandler.find (handler);

    if (entry == descriptorsByHandler.end())
        return Steinberg::kInvalidArgument;

    const auto descriptors = std::move (entry->second);
    descriptorsByHandler.erase (entry);
    stopWatchingUnused (descriptors);
    return Steinberg::kResultTrue;
}

Steinberg::tresult RunLoopTable::registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds)
{
    if (handler == nullptr || milliseconds == 0)
        return Steinberg::kInvalidArgument;

    timers[handler] = std::make_unique<HandlerTimer> (*handler, (int) milliseconds);
    return Steinberg::kResultTrue;
}

Steinberg::tresult RunLoopTable::unregisterTimer (Steinberg::Linux::ITimerHandler* handler)
{
    return timers.erase (handler) > 0 ? Steinberg::kResultTrue : Steinberg::kInvalidArgument;
}

void RunLoopTable::serve (FileDescriptor descriptor)
{
    // A handler may unregister itself or another while it is served: each is asked again before
    // it is called.
    std::vector<Steinberg::Linux::IEventHandler*> handlers;
    for (const auto& [handler, descriptors] : descriptorsByHandler)
        if (descriptors.count (descriptor) > 0)
            handlers.push_back (handler);

    for (auto* handler : handlers)
        if (isServed (handler, descriptor))
            handler->onFDIsSet (descriptor);
}

bool RunLoopTable::isServed (Steinberg::Linux::IEventHandler* handler, FileDescriptor descriptor) const
{
    const auto entry = descriptorsByHandler.find (handler);
    return entry != descriptorsByHandler.end() && entry->second.count (descriptor) > 0;
}

void RunLoopTable::stopWatchingUnused (const std::set<FileDescriptor>& descriptors)
{
    for (auto descriptor : descriptors)
    {
        const auto stillUsed =
            std::any_of (descriptorsByHandler.begin(), descriptorsByHandler.end(),
                         [descriptor] (const auto& entry) { return entry.second.count (descriptor) > 0; });

        if (! stillUsed && watchedDescriptors.erase (descriptor) > 0)
            juce::LinuxEventLoop::unregisterFdCallback (descriptor);
    }
}
