// The hang rule's measure of a stall: idle time counts from the stall's first CPU sample, so a
// stall first sampled late (the message thread held for seconds) does not count as idle for
// the time nobody looked, while a process whose CPU time stands still is still found idle.
#include "web/CpuActivity.h"
#include "web/HelperProcess.h"

#include <functional>
#include <gtest/gtest.h>

namespace levrin::web
{
namespace
{
constexpr double kCheckIntervalMs = 100.0;

/** The CPU time a sample taken this far into the stall reads, or nothing. */
using CpuTimeAt = std::function<std::optional<std::uint64_t> (double stalledForMs)>;

/** Samples a stall every check from firstSampleMs into it until the working helper's allowance
    runs out, as the helper's timer does; returns how far into the stall the helper was first
    idle for the hang timeout, or nothing when it never was. */
std::optional<double> stallTimeWhenFoundHung (double firstSampleMs, const CpuTimeAt& cpuTimeAt)
{
    CpuActivity activity;
    const auto stallStartMs = 1000000.0;

    for (auto stalledMs = firstSampleMs; stalledMs < HelperProcess::kWorkingHangTimeoutMs;
         stalledMs += kCheckIntervalMs)
        if (activity.idleFor (cpuTimeAt (stalledMs), stallStartMs + stalledMs) >=
            HelperProcess::kHangTimeoutMs)
            return stalledMs;

    return std::nullopt;
}
} // namespace

TEST (CpuActivity, AStallFirstSampledLateIsIdleOnlyFromItsFirstSample)
{
    struct Case
    {
        const char* what;
        CpuTimeAt cpuTimeAt;
        std::optional<double> foundHungAtMs;
    };

    // The host's message thread was held for 6 s of the stall before the first sample.
    constexpr double kFirstSampleMs = 6000.0;
    const Case cases[] = {
        { "CPU time advancing", [] (double ms) { return std::optional<std::uint64_t> (ms * 1000); },
          std::nullopt },
        { "CPU time advancing in bursts, a tick a second",
          [] (double ms) { return std::optional<std::uint64_t> (static_cast<std::uint64_t> (ms / 1000)); },
          std::nullopt },
        { "CPU time standing still", [] (double) { return std::optional<std::uint64_t> (42); },
          kFirstSampleMs + HelperProcess::kHangTimeoutMs },
        { "CPU time unreadable", [] (double) { return std::optional<std::uint64_t>(); },
          kFirstSampleMs + HelperProcess::kHangTimeoutMs },
    };

    for (const auto& c : cases)
        EXPECT_EQ (stallTimeWhenFoundHung (kFirstSampleMs, c.cpuTimeAt), c.foundHungAtMs) << c.what;
}

TEST (CpuActivity, AStallSampledFromItsStartIsIdleOnceTheCpuTimeStopsAdvancing)
{
    // Works for 2 s of the stall, then stops: idle from the last sample that saw work.
    const auto worksThenStops = [] (double ms)
    { return std::optional<std::uint64_t> (static_cast<std::uint64_t> (std::min (ms, 2000.0))); };

    EXPECT_EQ (stallTimeWhenFoundHung (kCheckIntervalMs, worksThenStops),
               2000.0 + HelperProcess::kHangTimeoutMs);
}

TEST (CpuActivity, ANewStallStartsFromASampleOfItsOwn)
{
    CpuActivity activity;
    activity.idleFor (7, 0.0);
    activity.idleFor (7, 4000.0);
    activity.forget();

    // The same CPU time long after: nothing is known of the time between the stalls.
    EXPECT_EQ (activity.idleFor (7, 60000.0), 0.0);
    EXPECT_EQ (activity.idleFor (7, 60100.0), 100.0);
}
} // namespace levrin::web
