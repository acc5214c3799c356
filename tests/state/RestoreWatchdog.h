#pragma once

#include "HostileState.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

/** Aborts the process, printing the state at fault, when one restore runs
    past its time limit: a hang fails the test instead of stalling CI. */
class RestoreWatchdog
{
public:
    explicit RestoreWatchdog (std::chrono::milliseconds limitPerRestore);
    ~RestoreWatchdog();

    void arm (const HostileState& state);
    void disarm();

private:
    void watch();

    const std::chrono::milliseconds limit;
    std::mutex lock;
    std::condition_variable wake;
    const HostileState* watched = nullptr;
    std::chrono::steady_clock::time_point deadline;
    bool stopping = false;
    std::thread watcher;
};
