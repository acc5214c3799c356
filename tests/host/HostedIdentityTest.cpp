// What a host learns about the plug-in before it processes anything.

#include "HostedLevrinFixture.h"

namespace
{
// A parameter's host-facing name and its default value on the normalised 0..1 scale.
struct ExpectedParameter
{
    const char* name;
    float normalisedDefault;
};

// The ten parameters in layout order, then the bypass the VST3 client adds behind them.
const ExpectedParameter kExpectedParameters[] = {
    { "Gain Offset", 0.5f },
    { "Trim", 0.5f },
    { "Target Level", 0.5f },
    { "Measurement Mode", 0.0f },
    { "Meter Mode", 2.0f / 3.0f },
    { "Phase Invert L", 0.0f },
    { "Phase Invert R", 0.0f },
    { "Channel Swap", 0.0f },
    { "Mono Sum", 0.0f },
    { "M/S Mode", 0.0f },
    { "Bypass", 0.0f },
};

// An absolute bound on the normalised scale; single-precision rounding of values such as 2/3 stays
// well inside it.
constexpr float kNormalisedTolerance = 1.0e-6f;
} // namespace

using HostedIdentityTest = HostedLevrinFixture;

TEST_F (HostedIdentityTest, DescriptionNamesTheStereoEffect)
{
    const auto& description = session.getDescription();
    EXPECT_EQ (description.name, "Levrin");
    EXPECT_EQ (description.manufacturerName, "Corvane Audio");
    EXPECT_EQ (description.version, "1.9.5");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    // Two inputs and two outputs: the stereo layout the host sees.
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_F (HostedIdentityTest, ParametersInLayoutOrderWithDefaultsThenBypass)
{
    const auto parameters = session.getParameters();
    // Ten layout parameters plus bypass make 11. This is checked first so the loop's indexing
    // stays inside the table.
    ASSERT_EQ (parameters.size(), (int) std::size (kExpectedParameters));

    for (int i = 0; i < parameters.size(); ++i)
    {
        SCOPED_TRACE (kExpectedParameters[i].name);
        // 256 is the longest name the host asks for, well above any expected name.
        EXPECT_EQ (parameters[i]->getName (256), kExpectedParameters[i].name);
        EXPECT_NEAR (parameters[i]->getDefaultValue(), kExpectedParameters[i].normalisedDefault,
                     kNormalisedTolerance);
        // A fresh instance must also currently sit at each default, not just report it.
        EXPECT_NEAR (parameters[i]->getValue(), kExpectedParameters[i].normalisedDefault,
                     kNormalisedTolerance);
    }
}
