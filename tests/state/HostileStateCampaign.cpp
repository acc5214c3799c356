/*
 * Runs hostile states against a StateTarget and judges each by its expectation. The constructor
 * fixes seed 1 as the baseline and records, for every seed, what a save holds after restoring the
 * baseline and then that seed; these saves are the references for restoresSeed cases. check
 * restores the baseline, times the hostile restore under the watchdog, compares the next save with
 * the baseline or the reference, then tests for finite parameters and audio. run repeats check
 * over generated cases, all adding to one report.
 */
#include "HostileStateCampaign.h"

#include <fstream>
#include <sstream>

namespace
{
// A baseline unlike the defaults, so that a refused restore is told apart
// from one that resets everything.
constexpr size_t kBaselineSeed = 1;
// Only the first twenty failures are kept in full; casesRun and the times still count every case.
constexpr size_t kFailuresKept = 20;
} // namespace

std::string CampaignReport::summary() const
{
    std::ostringstream text;
    // With zero cases the mean is 0 instead of a division by zero.
    const auto meanMicroseconds =
        casesRun == 0 ? 0.0 : std::chrono::duration<double, std::micro> (totalRestoreTime).count() / casesRun;
    text << casesRun << " states restored, " << failures.size() << " failed; mean restore "
         << meanMicroseconds << " us, longest "
         << std::chrono::duration<double, std::milli> (longestRestore).count() << " ms";

    for (const auto& [state, problem] : failures)
        text << "\n  " << state.mutation << ": " << problem;

    return text.str();
}

HostileStateCampaign::HostileStateCampaign (StateTarget& targetToUse, std::vector<Bytes> seedBlobs,
                                            std::chrono::milliseconds limitPerRestore)
    : target (targetToUse)
    , seeds (std::move (seedBlobs))
    , watchdog (limitPerRestore)
{
    // at throws std::out_of_range when fewer than two seeds are given.
    baseline = seeds.at (kBaselineSeed);

    for (const auto& seed : seeds)
    {
        // The baseline goes first, as in check, so each reference comes from the same sequence of
        // restores a restoresSeed case goes through.
        restoreBaseline();
        target.restore (seed);
        restoredSeeds.push_back (target.save());
    }
}

CampaignReport HostileStateCampaign::run (size_t caseCount, const std::function<HostileState()>& nextCase)
{
    CampaignReport report;

    for (size_t i = 0; i < caseCount; ++i)
    {
        auto state = nextCase();
        auto problem = check (state, report);

        if (! problem.empty() && report.failures.size() < kFailuresKept)
            report.failures.emplace_back (std::move (state), std::move (problem));
    }

    return report;
}

std::string HostileStateCampaign::check (const HostileState& state, CampaignReport& report)
{
    const auto before = restoreBaseline();

    watchdog.arm (state);
    const auto started = std::chrono::steady_clock::now();
    target.restore (state.bytes);
    // Only the restore itself is timed and watched; the save and the checks after it run with the
    // watchdog disarmed.
    const auto took = std::chrono::steady_clock::now() - started;
    watchdog.disarm();

    ++report.casesRun;
    report.totalRestoreTime += took;
    report.longestRestore = std::max (report.longestRestore, std::chrono::nanoseconds (took));

    const auto saved = target.save();

    // The expectation rules are tested first, and only the first broken rule is reported.
    if (state.expectation == RestoreExpectation::changesNothing && saved != before)
        return "a state that must be refused changed the plug-in";

    if (state.expectation == RestoreExpectation::restoresSeed && saved != restoredSeeds.at (state.seedIndex))
        return "an intact plug-in state did not restore as it does alone";

    if (! target.hasFiniteParameterValues())
        return "a parameter holds a non-finite value";

    if (! target.processesFiniteAudio())
        return "the audio is not finite";

    return {};
}

Bytes HostileStateCampaign::restoreBaseline()
{
    target.restore (baseline);

    // The framework writes a parameter's value into a save only when it has
    // changed since the last save; saving here makes what a later save holds
    // depend on the restore that follows alone.
    return target.save();
}

void keepFailedCases (const CampaignReport& report, const std::string& prefix)
{
    for (size_t i = 0; i < report.failures.size(); ++i)
    {
        const auto& bytes = report.failures[i].first.bytes;
        std::ofstream file (prefix + "-" + std::to_string (i) + ".bin", std::ios::binary);
        file.write (reinterpret_cast<const char*> (bytes.data()),
                    static_cast<std::streamsize> (bytes.size()));
    }
}
