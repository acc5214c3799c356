#include "SharedHelper.h"

#include "ChildReaper.h"

namespace levrin::web
{
JUCE_IMPLEMENT_SINGLETON (SharedHelper)

SharedHelper& SharedHelper::get()
{
    ChildReaper::getInstance();
    return *getInstance();
}

SharedHelper::~SharedHelper()
{
    clearSingletonInstance();
}

void SharedHelper::attach (Client& client)
{
    stopTimer();
    client.viewId = nextViewId++;
    clients[client.viewId] = &client;

    if (helper == nullptr)
        start();
    else
        client.helperStarted();
}

void SharedHelper::detach (Client& client)
{
    if (clients.erase (client.viewId) == 0)
        return;

    send ({ FrameType::destroyView, 0, {}, client.viewId });

    if (clients.empty())
        startTimer (kLingerMs);
}

bool SharedHelper::send (const Frame& frame, HelperProcess::Delivery delivery)
{
    if (helper == nullptr || ! helper->isRunning())
        return false;

    helper->send (frame, delivery);
    return true;
}

void SharedHelper::startIfStopped()
{
    if (helper == nullptr && ! clients.empty())
        start();
}

//==============================================================================
void SharedHelper::start()
{
    helperShowedAWindow = false;
    helper = std::make_unique<HelperProcess> (
        HelperProcess::getInstalledProgram(), [this] (const Frame& frame) { routeFrame (frame); },
        [this] { helperEnded(); });

    // A client may detach from within its call; the others still hear of the start.
    for (auto& [viewId, client] : std::map (clients))
        if (clients.count (viewId) != 0)
            client->helperStarted();
}

void SharedHelper::routeFrame (const Frame& frame)
{
    if (frame.type == FrameType::windowCreated)
        helperShowedAWindow = true;

    if (const auto client = clients.find (frame.view); client != clients.end())
        client->second->handleFrame (frame);
}

void SharedHelper::helperEnded()
{
    helper.reset();

    // A helper that never showed a window is likely to fail again at once: it gets another
    // try only when a view is shown again, as one that keeps dying does.
    const auto restarting = ! clients.empty() && helperShowedAWindow &&
                            restartBudget.tryTake (juce::Time::getMillisecondCounterHiRes());

    for (auto& [viewId, client] : std::map (clients))
        if (clients.count (viewId) != 0)
            client->helperEnded (restarting);

    if (restarting)
        start();
}

void SharedHelper::timerCallback()
{
    stopTimer();

    if (clients.empty())
        helper.reset();
}
} // namespace levrin::web
