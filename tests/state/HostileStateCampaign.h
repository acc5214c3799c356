#pragma once

#include "RestoreWatchdog.h"
#include "StateFuzzer.h"
#include "StateTarget.h"

#include <chrono>
#include <functional>

/** What a campaign found: the cases that broke their expectation (kept in
    full, so that each can become a fixture) and the restore times. */
struct CampaignReport
{
    size_t casesRun = 0;
    std::vector<std::pair<HostileState, std::string>> failures;
    std::chrono::nanoseconds totalRestoreTime{};
    std::chrono::nanoseconds longestRestore{};

    std::string summary() const;
};

/** Restores hostile states into a target, one after another, each after a
    known baseline state, and checks each against its expectation: refused
    states leave the baseline as it was, states with an intact plug-in blob
    restore as that blob does, and every state leaves finite parameter values
    and finite audio. Each restore runs under a time limit. */
class HostileStateCampaign
{
public:
    HostileStateCampaign (StateTarget& target, std::vector<Bytes> seeds,
                          std::chrono::milliseconds limitPerRestore);

    CampaignReport run (size_t caseCount, const std::function<HostileState()>& nextCase);

    /** Checks one state; an empty text means it behaved. */
    std::string check (const HostileState& state, CampaignReport& report);

    const std::vector<Bytes>& getSeeds() const noexcept { return seeds; }

private:
    /** Restores the baseline and returns what a save holds right after it. */
    Bytes restoreBaseline();

    StateTarget& target;
    std::vector<Bytes> seeds;
    std::vector<Bytes> restoredSeeds;
    Bytes baseline;
    RestoreWatchdog watchdog;
};

/** Writes each failed state to <prefix>-<n>.bin in the working directory,
    from where it can be copied into the fixtures. */
void keepFailedCases (const CampaignReport& report, const std::string& prefix);
