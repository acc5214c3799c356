#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

// The web tests run their bodies on a worker thread while the main thread runs the
// framework's message loop, as a host does: parameter updates, helper frames and native
// calls then arrive on the message thread exactly as in the plug-in.
namespace levrin::web::test
{
/** Runs body on a worker thread while this (the message) thread dispatches messages. */
inline int runWithMessageLoop (std::function<int()> body)
{
    juce::ScopedJuceInitialiser_GUI framework;
    int result = 1;
    std::thread worker (
        [&]
        {
            result = body();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        });
    juce::MessageManager::getInstance()->runDispatchLoop();
    worker.join();
    return result;
}

/** Runs function on the message thread and returns its result; call from the worker. */
template <typename Function> auto onMessageThread (Function&& function) -> decltype (function())
{
    using Result = decltype (function());
    std::packaged_task<Result()> task (std::forward<Function> (function));
    auto result = task.get_future();
    juce::MessageManager::callAsync ([&task] { task(); });
    return result.get();
}

/** Polls condition on the calling thread until it holds or the time is up. */
inline bool pollUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    return true;
}

/** Polls condition on the message thread until it holds or the time is up. */
inline bool waitUntil (std::function<bool()> condition, std::chrono::milliseconds timeout)
{
    return pollUntil ([&condition] { return onMessageThread (condition); }, timeout);
}
} // namespace levrin::web::test
