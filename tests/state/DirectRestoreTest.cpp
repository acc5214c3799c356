// Hostile states restored straight through LevrinAudioProcessor::setStateInformation,
// built with AddressSanitizer and UndefinedBehaviorSanitizer over our code and the framework's:
//  - every parameter at its extremes, in every language, survives the strict XML check;
//  - a non-finite or out-of-range "value" leaves its parameter at the default;
//  - each kept fixture restores as it must;
//  - a campaign of mutated states: no hang, no crash, refused states change nothing,
//    every state leaves finite parameters and finite audio.
#include "DirectStateTarget.h"
#include "HostileStateCampaign.h"
#include "StateBlob.h"
#include "StateFixtures.h"
#include "state/StateCodec.h"
#include "state/UiLanguage.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
// Passed to each campaign's watchdog: a single restore running past two seconds aborts the whole
// test process and prints the state.
constexpr auto kLimitPerRestore = std::chrono::milliseconds (2000);
// The campaign test expects the report's casesRun to reach exactly this count.
constexpr size_t kCampaignCases = 100000;
// Seed 0 is the default blob itself; the others are randomised variants of it.
constexpr size_t kSeedCount = 24;

Bytes defaultBlob()
{
    // What a freshly constructed processor saves, before any parameter or language is touched.
    return DirectStateTarget().save();
}

juce::RangedAudioParameter& parameterAt (LevrinAudioProcessor& processor, int index)
{
    // The cast's result is dereferenced without a check, so every index passed in must name a
    // RangedAudioParameter of the processor.
    return *dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
}
} // namespace

TEST (DirectRestore, EveryParameterAtItsExtremesInEveryLanguageRoundTrips)
{
    // All at the lower end, all at the upper end, then alternating both ways.
    const std::vector<std::function<float (int)>> settings{
        [] (int) { return 0.0f; },
        [] (int) { return 1.0f; },
        [] (int index) { return index % 2 == 0 ? 0.0f : 1.0f; },
        [] (int index) { return index % 2 == 0 ? 1.0f : 0.0f; },
    };

    // uiLanguageIndex values 0, 1 and 2, each crossed with all four patterns of extreme values.
    for (int language = 0; language < 3; ++language)
    {
        for (const auto& normalisedValueOf : settings)
        {
            DirectStateTarget source;
            auto& processor = source.getProcessor();
            processor.uiLanguageIndex = language;

            for (int i = 0; i < processor.getParameters().size(); ++i)
                parameterAt (processor, i).setValueNotifyingHost (normalisedValueOf (i));

            // Restoring into a second, untouched target shows the values come from the state and
            // not from the defaults.
            const auto saved = source.save();
            DirectStateTarget restored;
            restored.restore (saved);

            EXPECT_EQ (restored.getProcessor().uiLanguageIndex.load(), language);
            // Byte equality of the two saves covers the language and every parameter at once; the
            // text is printed so a differing attribute can be read.
            EXPECT_EQ (restored.save(), saved) << StateBlob::textOf (saved);

            for (int i = 0; i < processor.getParameters().size(); ++i)
                EXPECT_EQ (parameterAt (restored.getProcessor(), i).getValue(),
                           parameterAt (processor, i).getValue())
                    << parameterAt (processor, i).getParameterID();
        }
    }
}

TEST (DirectRestore, NonFiniteValueLeavesItsParameterAtTheDefault)
{
    // Spellings of NaN and infinity, plus 1e39, beyond float's range, and -1e400, beyond even
    // double's.
    const char* tokens[] = { "nan", "-nan", "NaN", "inf", "-inf", "1e39", "-1e400" };
    const auto text = StateBlob::textOf (readFixture ("valid-state.bin"));

    for (const auto* token : tokens)
    {
        auto hostile = text;
        // Only the trim's value is replaced; the rest of the fixture, gain_offset included, stays
        // as saved.
        const std::string trimValue = "id=\"trim\" value=\"3.25\"";
        hostile.replace (hostile.find (trimValue), trimValue.size(),
                         std::string ("id=\"trim\" value=\"") + token + "\"");

        DirectStateTarget target;
        auto& parameters = target.getProcessor().parameters;
        auto& trim = *parameters.getParameter ("trim");
        auto& gain = *parameters.getParameter ("gain_offset");
        // Trim is moved off its default first, so a pass shows the restore resetting it rather
        // than just leaving it untouched.
        trim.setValueNotifyingHost (1.0f);
        target.restore (StateBlob::fromText (hostile));

        EXPECT_EQ (trim.getValue(), trim.getDefaultValue()) << token;
        // The fixture's other values still apply: gain_offset must come back at -6.5 in real
        // units, so a bad value costs only its own parameter.
        EXPECT_EQ (gain.convertFrom0to1 (gain.getValue()), -6.5f) << token;
        EXPECT_TRUE (target.processesFiniteAudio()) << token;
    }
}

TEST (DirectRestore, KeptFixturesRestoreAsTheyMust)
{
    DirectStateTarget target;
    // Two seeds because the campaign takes seed 1 as its baseline; seed 0 is the fixture itself,
    // which makes restoresSeed with index 0 mean restoring as valid-state.bin does alone.
    HostileStateCampaign campaign (target, StateFuzzer::makeSeeds (readFixture ("valid-state.bin"), 2, 1),
                                   kLimitPerRestore);
    CampaignReport report;

    for (const auto& fixture : stateFixtures)
    {
        // Fixtures carrying a client section only make sense through the VST3 client, not straight
        // into setStateInformation.
        if (fixture.hostStateOnly)
            continue;

        const HostileState state{ readFixture (fixture.file), fixture.expectation, 0, fixture.file };
        ASSERT_FALSE (state.bytes.empty()) << fixture.file;
        // check returns an empty text when the fixture met its expectation, otherwise the first
        // rule it broke.
        EXPECT_EQ (campaign.check (state, report), "") << fixture.file;
    }
}

TEST (DirectRestore, MutatedStatesNeverHangCrashOrLeaveNonFiniteValues)
{
    DirectStateTarget target;
    auto seeds = StateFuzzer::makeSeeds (defaultBlob(), kSeedCount, 7);
    HostileStateCampaign campaign (target, seeds, kLimitPerRestore);
    // The fuzzer mutates the same seeds the campaign recorded reference saves for, so every
    // seedIndex it reports points at a matching reference.
    StateFuzzer fuzzer (seeds, 20261216);

    const auto report = campaign.run (kCampaignCases, [&] { return fuzzer.nextPluginState(); });

    std::cout << report.summary() << std::endl;
    EXPECT_EQ (report.casesRun, kCampaignCases);
    // Written before the expectation is checked, so failing states reach the disk and can become
    // fixtures.
    keepFailedCases (report, "direct-failed");
    EXPECT_TRUE (report.failures.empty()) << report.summary();
}

TEST (DirectRestore, StrictCheckRefusesWhatTheFrameworkParserMishandles)
{
    const std::string texts[] = {
        "<P><A/<?x?>>",
        "<P a=\"&#x",
        "<!DOCTYPE P [<!ENTITY e \"x\">]><P a=\"&e;\"/>",
    };

    for (const auto& text : texts)
        EXPECT_FALSE (StateCodec::isWellFormedStateText (text.data(), text.size())) << text;

    std::string nested;

    // Exactly kMaxElementDepth nested elements, the deepest text the check must still accept.
    for (int level = 0; level < StateCodec::kMaxElementDepth; ++level)
        nested = "<n>" + nested + "</n>";

    EXPECT_TRUE (StateCodec::isWellFormedStateText (nested.data(), nested.size()));
    // One level more crosses the limit and must be refused.
    nested = "<n>" + nested + "</n>";
    EXPECT_FALSE (StateCodec::isWellFormedStateText (nested.data(), nested.size()));

    // kMaxTextBytes of attribute text plus nine bytes of markup, so the whole text is just over
    // the limit.
    const std::string oversized = "<P a=\"" + std::string (StateCodec::kMaxTextBytes, 'x') + "\"/>";
    EXPECT_FALSE (StateCodec::isWellFormedStateText (oversized.data(), oversized.size()));
}
