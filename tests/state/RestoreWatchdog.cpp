/*
 * Watches each restore from a background thread started in the constructor. arm records the state
 * and a deadline under the mutex, disarm clears it, and the thread, waking at least every 100 ms,
 * prints the armed state in hex and aborts the process once its deadline has passed.
 */
#include "RestoreWatchdog.h"

#include <cstdio>
#include <cstdlib>

RestoreWatchdog::RestoreWatchdog (std::chrono::milliseconds limitPerRestore)
    : limit (limitPerRestore)
    , watcher ([this] { watch(); })
{
}

RestoreWatchdog::~RestoreWatchdog()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }

    wake.notify_one();
    watcher.join();
}

void RestoreWatchdog::arm (const HostileState& state)
{
    const std::lock_guard<std::mutex> guard (lock);
    watched = &state;
    deadline = std::chrono::steady_clock::now() + limit;
}

void RestoreWatchdog::disarm()
{
    const std::lock_guard<std::mutex> guard (lock);
    watched = nullptr;
}

void RestoreWatchdog::watch()
{
    std::unique_lock<std::mutex> guard (lock);

    while (! stopping)
    {
        // Polling means a hang is caught up to about 100 ms after its deadline.
        wake.wait_for (guard, std::chrono::milliseconds (100));

        if (watched != nullptr && std::chrono::steady_clock::now() > deadline)
        {
            std::fprintf (stderr, "A restore ran past %lld ms (%s); the state, in hex:\n",
                          static_cast<long long> (limit.count()), watched->mutation.c_str());

            for (auto byte : watched->bytes)
                std::fprintf (stderr, "%02x", byte);

            std::fprintf (stderr, "\n");
            std::abort();
        }
    }
}
