// Hostile host states restored through the VST3 interface of the built bundle
// (IComponent::setState), by a host built with AddressSanitizer and
// UndefinedBehaviorSanitizer; the bundle itself is the one that ships:
//  - each kept fixture, client-section crashes included, restores as it must;
//  - a campaign of mutated host states, corrupted client sections included:
//    no hang, no crash, refused states change nothing, every state leaves
//    finite parameters and finite audio.
#include "HostileStateCampaign.h"
#include "StateFixtures.h"
#include "Vst3StateTarget.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
constexpr auto kLimitPerRestore = std::chrono::milliseconds (2000);
constexpr size_t kCampaignCases = 50000;
constexpr size_t kSeedCount = 24;

Vst3StateTarget& bundle()
{
    static Vst3StateTarget target (LEVRIN_BUILT_BUNDLE);
    return target;
}
} // namespace

TEST (Vst3Restore, KeptFixturesRestoreAsTheyMust)
{
    HostileStateCampaign campaign (bundle(), StateFuzzer::makeSeeds (readFixture ("valid-state.bin"), 2, 1),
                                   kLimitPerRestore);
    CampaignReport report;

    for (const auto& fixture : stateFixtures)
    {
        const HostileState state{ readFixture (fixture.file), fixture.expectation, 0, fixture.file };
        ASSERT_FALSE (state.bytes.empty()) << fixture.file;
        EXPECT_EQ (campaign.check (state, report), "") << fixture.file;
    }
}

TEST (Vst3Restore, MutatedHostStatesNeverHangCrashOrLeaveNonFiniteValues)
{
    const auto seeds = StateFuzzer::makeSeeds (readFixture ("valid-state.bin"), kSeedCount, 11);
    HostileStateCampaign campaign (bundle(), seeds, kLimitPerRestore);
    StateFuzzer fuzzer (seeds, 1216);

    const auto report = campaign.run (kCampaignCases, [&] { return fuzzer.nextHostState(); });

    std::cout << report.summary() << std::endl;
    EXPECT_EQ (report.casesRun, kCampaignCases);

    keepFailedCases (report, "vst3-failed");
    EXPECT_TRUE (report.failures.empty()) << report.summary();
}
