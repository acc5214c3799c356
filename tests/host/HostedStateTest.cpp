// The state a host stores in its session and hands back later.

#include "DecibelRange.h"
#include "HostStateCodec.h"
#include "HostedLevrinFixture.h"

namespace
{
constexpr float kNormalisedTolerance = 1.0e-6f;

// Returns NaN when the child or its value attribute is missing, so any EXPECT_DOUBLE_EQ against it
// fails instead of matching a default of 0.
double savedValue (const juce::XmlElement& pluginState, const juce::String& parameterId)
{
    const auto* child = pluginState.getChildByAttribute ("id", parameterId);
    return child != nullptr ? child->getDoubleAttribute ("value", std::nan ("")) : std::nan ("");
}
} // namespace

class HostedStateTest : public HostedLevrinFixture
{
protected:
    // Uses EXPECT rather than ASSERT because fatal assertions need a void function. On failure it
    // returns an empty element named none, so callers can still dereference the result and fail on
    // its missing attributes.
    std::unique_ptr<juce::XmlElement> savePluginState()
    {
        auto pluginState = HostStateCodec::pluginStateFromHostState (session.saveState());
        EXPECT_NE (pluginState, nullptr);
        return pluginState != nullptr ? std::move (pluginState) : std::make_unique<juce::XmlElement> ("none");
    }

    // The host's normalised value, as opposed to the plain values stored in the plug-in's XML.
    float hostValue (const juce::String& name) const { return session.getParameter (name).getValue(); }
};

TEST_F (HostedStateTest, RestoringAnEarlierStateBringsItsValuesBack)
{
    // Saved before any change, so it can be restored later as the defaults.
    const auto defaults = session.saveState();
    const auto defaultState = HostStateCodec::pluginStateFromHostState (defaults);
    ASSERT_NE (defaultState, nullptr);

    session.setParameter ("Gain Offset", kGainOffsetRange.toNormalised (12.0f));
    session.setParameter ("Trim", kTrimRange.toNormalised (-3.0f));
    session.setParameter ("Meter Mode", 1.0f / 3.0f);
    session.setParameter ("Channel Swap", 1.0f);
    const auto changed = session.saveState();

    const auto changedState = HostStateCodec::pluginStateFromHostState (changed);
    ASSERT_NE (changedState, nullptr);
    // The stored document holds plain values: 12 dB and -3 dB as they are, and the meter mode set
    // at normalised 1/3 as 1.
    EXPECT_DOUBLE_EQ (savedValue (*changedState, "gain_offset"), 12.0);
    EXPECT_DOUBLE_EQ (savedValue (*changedState, "trim"), -3.0);
    EXPECT_DOUBLE_EQ (savedValue (*changedState, "meter_mode"), 1.0);
    EXPECT_DOUBLE_EQ (savedValue (*changedState, "channel_swap"), 1.0);

    session.restoreState (defaults);
    EXPECT_NEAR (hostValue ("Gain Offset"), 0.5f, kNormalisedTolerance);
    EXPECT_NEAR (hostValue ("Trim"), 0.5f, kNormalisedTolerance);
    EXPECT_NEAR (hostValue ("Meter Mode"), 2.0f / 3.0f, kNormalisedTolerance);
    EXPECT_EQ (hostValue ("Channel Swap"), 0.0f);
    // With attribute order not ignored, the document saved after restoring must match the default
    // one attribute for attribute, in the same order.
    EXPECT_TRUE (
        HostStateCodec::pluginStateFromHostState (defaults)->isEquivalentTo (savePluginState().get(), false));

    // Restoring the later state after the earlier one checks that restoring also moves values away
    // from the defaults.
    session.restoreState (changed);
    EXPECT_NEAR (hostValue ("Gain Offset"), kGainOffsetRange.toNormalised (12.0f), kNormalisedTolerance);
    EXPECT_NEAR (hostValue ("Trim"), kTrimRange.toNormalised (-3.0f), kNormalisedTolerance);
    EXPECT_NEAR (hostValue ("Meter Mode"), 1.0f / 3.0f, kNormalisedTolerance);
    EXPECT_EQ (hostValue ("Channel Swap"), 1.0f);
}

TEST_F (HostedStateTest, LanguageOfAStoredSessionIsKept)
{
    auto stored = savePluginState();
    EXPECT_EQ (stored->getStringAttribute ("uiLanguage"), "en");

    stored->setAttribute ("uiLanguage", "fr");
    stored->getChildByAttribute ("id", "gain_offset")->setAttribute ("value", -7.5);
    // The edited document goes back through the host's own wrapping, as a stored session would.
    session.restoreState (HostStateCodec::hostStateWithPluginState (*stored));

    EXPECT_NEAR (hostValue ("Gain Offset"), kGainOffsetRange.toNormalised (-7.5f), kNormalisedTolerance);
    const auto resaved = savePluginState();
    EXPECT_EQ (resaved->getStringAttribute ("uiLanguage"), "fr");
    EXPECT_DOUBLE_EQ (savedValue (*resaved, "gain_offset"), -7.5);

    // A session stored without a language leaves the current one in place.
    stored->removeAttribute ("uiLanguage");
    session.restoreState (HostStateCodec::hostStateWithPluginState (*stored));
    // Still fr from the earlier restore, since this document has no uiLanguage.
    EXPECT_EQ (savePluginState()->getStringAttribute ("uiLanguage"), "fr");
}
