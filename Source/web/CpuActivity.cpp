/*
 * Keeps one stall's last CPU-time sample and the time work was last seen.
 */
#include "CpuActivity.h"

namespace levrin::web
{
double CpuActivity::idleFor (std::optional<std::uint64_t> cpuTime, double nowMs) noexcept
{
    // Work needs two readable samples, the later one larger: 100 then 100 counts as idle.
    const auto worked = lastCpuTime.has_value() && cpuTime.has_value() && *cpuTime > *lastCpuTime;

    if (! lastSeenWorkingMs.has_value() || worked)
        lastSeenWorkingMs = nowMs;

    lastCpuTime = cpuTime;
    return nowMs - *lastSeenWorkingMs;
}

void CpuActivity::forget() noexcept
{
    lastCpuTime.reset();
    lastSeenWorkingMs.reset();
}
} // namespace levrin::web
