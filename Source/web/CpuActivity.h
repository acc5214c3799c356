#pragma once

#include <cstdint>
#include <optional>

namespace levrin::web
{
/** When a process that reads nothing was last seen at work. Samples of its CPU time, taken
    only while it reads nothing, tell a process that is busy elsewhere (its time advances,
    however slowly a loaded machine lets it run) from one that is stopped or deadlocked (its
    time stands still). */
class CpuActivity
{
public:
    /** How long the process has neither read nor used CPU time. stalledForMs is how long it has
        read nothing; cpuTime a sample taken now, or nothing when it cannot be read, which counts
        as no work. Called at each check of one stall. */
    double idleFor (std::optional<std::uint64_t> cpuTime, double stalledForMs, double nowMs) noexcept;

    /** The stall is over: the next one starts from a sample of its own. */
    void forget() noexcept { lastCpuTime.reset(); }

private:
    std::optional<std::uint64_t> lastCpuTime;
    double lastSeenWorkingMs = 0.0;
};
} // namespace levrin::web
