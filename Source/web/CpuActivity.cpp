#include "CpuActivity.h"

#include <algorithm>

namespace levrin::web
{
double CpuActivity::idleFor (std::optional<std::uint64_t> cpuTime, double stalledForMs, double nowMs) noexcept
{
    if (lastCpuTime.has_value() && cpuTime.has_value() && *cpuTime > *lastCpuTime)
        lastSeenWorkingMs = nowMs;

    lastCpuTime = cpuTime;
    return nowMs - std::max (nowMs - stalledForMs, lastSeenWorkingMs);
}
} // namespace levrin::web
