#pragma once

#include "ChildProcessHandle.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

namespace levrin::web
{
/** Collects ended children for the whole process, from a timer on the message thread, so that
    nothing there ever waits for a child to end.

    A child handed over has been asked to end. One still running kExitGraceMs later is killed;
    its end is then collected whenever it comes. */
class ChildReaper : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    using EndHandler = std::function<void (const juce::String& howItEnded)>;

    static constexpr int kExitGraceMs = 500;
    static constexpr int kShutdownCollectMs = 200;

    /** Takes the child over; onCollected, if given, runs once its end is collected, at once when
        it has already ended. Message thread only. */
    void collect (ChildProcessHandle child, EndHandler onCollected);

    /** Children still running when the framework shuts down are killed and collected, waiting
        for them no longer than kShutdownCollectMs. */
    ~ChildReaper() override;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (ChildReaper)

private:
    struct Child
    {
        ChildProcessHandle handle;
        EndHandler onCollected;
        double handedOverMs;
        bool killed = false;
    };

    ChildReaper() = default;

    void timerCallback() override;

    std::vector<Child> children;
};
} // namespace levrin::web
