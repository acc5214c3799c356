// The ten parameters as a host lists them, their defaults and their grid.

#include "ProcessorFixture.h"

namespace
{
// One expected row per parameter, in the order the host lists them.
struct ParameterRow
{
    const char* id;
    const char* name;
    float defaultNormalised;
    const char* label;
    int numSteps; // discrete parameters only; 0 for the continuous ones
};

// Defaults are normalised. 0 dB in the ±40 gain range and in the ±6 trim range is 0.5, -18 dB in
// -36 to 0 is 0.5, and meter mode's third choice of four is 2/3. numSteps counts the choices, with
// 2 for each switch.
const ParameterRow kParameters[] = {
    { "gain_offset", "Gain Offset", 0.5f, "dB", 0 },
    { "trim", "Trim", 0.5f, "dB", 0 },
    { "target_level", "Target Level", 0.5f, "dB", 0 },
    { "measurement_mode", "Measurement Mode", 0.0f, "", 2 },
    { "meter_mode", "Meter Mode", 2.0f / 3.0f, "", 4 },
    { "phase_invert_l", "Phase Invert L", 0.0f, "", 2 },
    { "phase_invert_r", "Phase Invert R", 0.0f, "", 2 },
    { "channel_swap", "Channel Swap", 0.0f, "", 2 },
    { "mono_sum", "Mono Sum", 0.0f, "", 2 },
    { "ms_mode", "M/S Mode", 0.0f, "", 3 },
};
} // namespace

TEST (ParameterLayout, TenParametersInHostOrderWithNamesDefaultsAndLabels)
{
    LevrinAudioProcessor processor;
    const auto& all = processor.getParameters();
    ASSERT_EQ (all.size(), 10);

    for (int i = 0; i < 10; ++i)
    {
        const auto& row = kParameters[i];
        // Every parameter must be a ranged parameter, and a null cast stops the test here.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), row.id);
        EXPECT_EQ (parameter->getVersionHint(), 1) << row.id;
        // A length of 100 fits the full names, so nothing is cut.
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_NEAR (parameter->getDefaultValue(), row.defaultNormalised, 1e-6) << row.id;
        EXPECT_NEAR (parameter->getValue(), row.defaultNormalised, 1e-6) << row.id;
        EXPECT_EQ (parameter->getLabel(), row.label) << row.id;
        // Continuous rows carry 0, and their step count is not checked.
        if (row.numSteps > 0)
            EXPECT_EQ (parameter->getNumSteps(), row.numSteps) << row.id;
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
    }
}

TEST (ParameterLayout, ChoicesAndRawValues)
{
    LevrinAudioProcessor processor;
    auto choices = [&] (const char* id)
    { return dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (id))->choices; };

    EXPECT_EQ (choices ("measurement_mode"), juce::StringArray ({ "LUFS", "RMS" }));
    EXPECT_EQ (choices ("meter_mode"), juce::StringArray ({ "Peak", "RMS", "VU", "LUFS" }));
    EXPECT_EQ (choices ("ms_mode"), juce::StringArray ({ "Off", "Encode", "Decode" }));

    // Raw values are in real units: the target default is -18 dB, and meter mode 2 is the third
    // choice, VU.
    EXPECT_EQ (processor.parameters.getRawParameterValue ("target_level")->load(), -18.0f);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("meter_mode")->load(), 2.0f);
}

TEST (ParameterLayout, HostValuesMapLinearlyAndSnapToTenthsOfADecibel)
{
    struct Case
    {
        const char* id;
        float normalised;
        float expectedDB;
    };

    // The mapping is linear, then snapped to tenths. Gain at 0.50031 is -40 + 80 × 0.50031 ≈ 0.025
    // dB and snaps to 0.0. At 0.5007 it is about 0.056 and snaps to 0.1. Trim at 0.7541 is -6 + 12
    // × 0.7541 ≈ 3.049, so it reads 3.0.
    const Case cases[] = {
        { "gain_offset", 1.0f, 40.0f },   { "gain_offset", 0.0f, -40.0f },  { "gain_offset", 0.50031f, 0.0f },
        { "gain_offset", 0.5007f, 0.1f }, { "trim", 0.7541f, 3.0f },        { "trim", 0.0f, -6.0f },
        { "target_level", 1.0f, 0.0f },   { "target_level", 0.0f, -36.0f },
    };

    for (const auto& c : cases)
    {
        // A new processor per case, so each value starts from the defaults.
        LevrinAudioProcessor processor;
        processor.parameters.getParameter (c.id)->setValueNotifyingHost (c.normalised);
        EXPECT_NEAR (processor.parameters.getRawParameterValue (c.id)->load(), c.expectedDB, 1e-4)
            << c.id << " at " << c.normalised;
    }
}
