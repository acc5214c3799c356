// The framework inside the bundle asks the desktop for its scale factor and theme when it
// starts in a host. It used to ask by starting the gsettings program as a child of the host and
// waiting for it on the host's message thread, 200 ms at most a query; a slower answer was given
// up and the child never collected, a zombie of the host for the host's whole life.
//
// Each load is a probe host of its own (LevrinPluginLoadProbe) in which the gsettings program
// answers at once or only after a delay well past that 200 ms (SlowGsettings.cpp).

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace
{
constexpr int kPromptAnswerMilliseconds = 0;
constexpr int kSlowAnswerMilliseconds = 1000;

// Loads alternate between a prompt and a slow answer, and the fastest of each is compared, so
// that a machine busy with other suites slows both alike.
constexpr int kLoadsEach = 3;

// The extra time a slow answer may cost a load: a few milliseconds asked for, with room for the
// spread of loads on a loaded machine; far below the 200 ms a query the host used to wait.
constexpr double kAllowedExtraLoadMilliseconds = 30.0;

// A probe waits for its children before it answers, at most 30 s.
constexpr int kProbeTimeoutMilliseconds = 60000;

struct ProbeResult
{
    double loadMilliseconds = 0.0;
    juce::StringArray uncollectedChildren;
};

ProbeResult runProbe (int gsettingsDelayMilliseconds)
{
    juce::ChildProcess probe;
    const auto started = probe.start (
        juce::StringArray{ "/usr/bin/env", "LD_PRELOAD=" LEVRIN_SLOW_GSETTINGS,
                           "LEVRIN_GSETTINGS_DELAY_MS=" + juce::String (gsettingsDelayMilliseconds),
                           LEVRIN_LOAD_PROBE, LEVRIN_BUILT_BUNDLE },
        juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);

    if (! started)
        throw std::runtime_error ("the probe host did not start");

    const auto output = probe.readAllProcessOutput();

    if (! probe.waitForProcessToFinish (kProbeTimeoutMilliseconds) || probe.getExitCode() != 0)
        throw std::runtime_error ("the probe host failed: " + output.toStdString());

    ProbeResult result;

    for (const auto& line : juce::StringArray::fromLines (output))
    {
        if (line.startsWith ("loadMilliseconds "))
            result.loadMilliseconds = line.fromFirstOccurrenceOf (" ", false, false).getDoubleValue();
        else if (line.startsWith ("uncollected "))
            result.uncollectedChildren.add (line.fromFirstOccurrenceOf (" ", false, false));
    }

    return result;
}
} // namespace

class DesktopQueryTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        for (int load = 0; load < kLoadsEach; ++load)
        {
            promptLoads.push_back (runProbe (kPromptAnswerMilliseconds));
            slowLoads.push_back (runProbe (kSlowAnswerMilliseconds));
        }
    }

    static double fastestLoadMilliseconds (const std::vector<ProbeResult>& loads)
    {
        auto fastest = std::numeric_limits<double>::infinity();

        for (const auto& load : loads)
            fastest = std::min (fastest, load.loadMilliseconds);

        return fastest;
    }

    static inline std::vector<ProbeResult> promptLoads, slowLoads;
};

TEST_F (DesktopQueryTest, SlowAnswerLeavesNoChildOfTheHost)
{
    for (const auto& load : slowLoads)
        EXPECT_TRUE (load.uncollectedChildren.isEmpty())
            << "uncollected children of the host: " << load.uncollectedChildren.joinIntoString (", ");
}

TEST_F (DesktopQueryTest, SlowAnswerDoesNotHoldUpLoading)
{
    const auto promptMilliseconds = fastestLoadMilliseconds (promptLoads);
    const auto slowMilliseconds = fastestLoadMilliseconds (slowLoads);

    EXPECT_LE (slowMilliseconds - promptMilliseconds, kAllowedExtraLoadMilliseconds)
        << "fastest load " << slowMilliseconds << " ms with a slow answer, " << promptMilliseconds
        << " ms with a prompt one";
}
