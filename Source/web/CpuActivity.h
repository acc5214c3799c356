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
    /** How long the process has used no CPU time, as far as the samples of this stall tell:
        cpuTime is a sample taken now, or nothing when it cannot be read, which counts as no
        work. Called at each check of one stall.

        Idle time counts from the stall's first sample only: whatever came before it is unknown,
        and a stall first sampled late (the caller's thread held for seconds, as a host loading a
        session holds its message thread) may have been all work. */
    double idleFor (std::optional<std::uint64_t> cpuTime, double nowMs) noexcept;

    /** The stall is over: the next one starts from a sample of its own. */
    void forget() noexcept;

private:
    std::optional<std::uint64_t> lastCpuTime;
    std::optional<double> lastSeenWorkingMs;
};
} // namespace levrin::web
