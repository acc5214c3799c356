#include "ChildReaper.h"

namespace levrin::web
{
namespace
{
constexpr int kCollectIntervalMs = 20;

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

JUCE_IMPLEMENT_SINGLETON (ChildReaper)

void ChildReaper::collect (ChildProcessHandle child, EndHandler onCollected)
{
    if (auto howItEnded = child.tryCollect())
    {
        if (onCollected != nullptr)
            onCollected (*howItEnded);

        return;
    }

    children.push_back ({ std::move (child), std::move (onCollected), now() });
    startTimer (kCollectIntervalMs);
}

ChildReaper::~ChildReaper()
{
    for (const auto& child : children)
        child.handle.kill();

    // The host may live on after unloading the plug-in: a killed child ends within moments and
    // is collected here, so none stays behind as a zombie. One in uninterruptible sleep is left
    // rather than waited for.
    const auto deadline = now() + kShutdownCollectMs;

    for (;;)
    {
        children.erase (std::remove_if (children.begin(), children.end(),
                                        [] (const Child& child)
                                        { return child.handle.tryCollect().has_value(); }),
                        children.end());

        if (children.empty() || now() > deadline)
            break;

        juce::Thread::sleep (1);
    }

    clearSingletonInstance();
}

void ChildReaper::timerCallback()
{
    std::vector<std::pair<EndHandler, juce::String>> ended;

    for (auto child = children.begin(); child != children.end();)
    {
        if (auto howItEnded = child->handle.tryCollect())
        {
            ended.emplace_back (std::move (child->onCollected), *howItEnded);
            child = children.erase (child);
            continue;
        }

        if (! child->killed && now() - child->handedOverMs >= kExitGraceMs)
        {
            child->handle.kill();
            child->killed = true;
        }

        ++child;
    }

    if (children.empty())
        stopTimer();

    // Handlers run last: they may hand over further children.
    for (const auto& [onCollected, howItEnded] : ended)
        if (onCollected != nullptr)
            onCollected (howItEnded);
}
} // namespace levrin::web
