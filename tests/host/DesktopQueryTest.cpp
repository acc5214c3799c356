// The framework inside the bundle asks the desktop for its scale factor and theme when it
// starts in a host. It used to ask by starting the gsettings program (and first the dconf program,
// where installed) as a child of the host and waiting for it on the host's message thread, 200 ms
// at most a query; a slower answer was given up and the child never collected, a zombie of the
// host for the host's whole life.
//
// Each load (the bundle and its editor) is a probe host of its own (LevrinPluginLoadProbe) in
// which both programs, dconf through a stand-in, answer at once or only after a delay well past
// those 200 ms (SlowDesktopQueries.cpp).

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace
{
constexpr int kPromptAnswerMilliseconds = 0;
constexpr int kSlowAnswerMilliseconds = 1000;

// Loads alternate between a prompt and a slow answer and the least of each is compared, so that
// a machine busy with other suites weighs on both alike.
constexpr int kLoadsEach = 5;

// What a slow answer may add to the time a load spends blocked (waiting, neither running nor
// ready to run): nothing is expected, and the least of five loads still wanders by up to about
// 20 ms on a machine running every suite at once. Waiting for the programs cost 3 x 200 ms.
constexpr double kAllowedExtraBlockedMilliseconds = 50.0;

// A probe waits up to 30 s for its children to end before it answers.
constexpr int kProbeTimeoutMilliseconds = 60000;

struct ProbeResult
{
    double loadMilliseconds = 0.0;
    double blockedMilliseconds = 0.0;
    juce::StringArray uncollectedChildren;
};

double valueAfter (const juce::String& line)
{
    return line.fromFirstOccurrenceOf (" ", false, false).getDoubleValue();
}

/** A load in a probe host whose environment is changed by env's arguments. */
ProbeResult runProbe (const juce::StringArray& environmentChanges)
{
    juce::StringArray command{ "/usr/bin/env" };
    command.addArray (environmentChanges);
    command.addArray ({ LEVRIN_LOAD_PROBE, LEVRIN_BUILT_BUNDLE });

    juce::ChildProcess probe;
    const auto started =
        probe.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);

    if (! started)
        throw std::runtime_error ("the probe host did not start");

    const auto output = probe.readAllProcessOutput();

    // A probe ended by a signal reports an exit code of 0: only its last line tells that it finished.
    if (! probe.waitForProcessToFinish (kProbeTimeoutMilliseconds) || probe.getExitCode() != 0 ||
        ! juce::StringArray::fromLines (output).contains ("finished"))
        throw std::runtime_error ("the probe host failed: " + output.toStdString());

    ProbeResult result;

    for (const auto& line : juce::StringArray::fromLines (output))
    {
        if (line.startsWith ("loadMilliseconds "))
            result.loadMilliseconds = valueAfter (line);
        else if (line.startsWith ("blockedMilliseconds "))
            result.blockedMilliseconds = valueAfter (line);
        else if (line.startsWith ("uncollected "))
            result.uncollectedChildren.add (line.fromFirstOccurrenceOf (" ", false, false));
    }

    return result;
}

ProbeResult runProbeWithDesktopQueriesAnsweredAfter (int queryDelayMilliseconds)
{
    return runProbe ({ "LD_PRELOAD=" LEVRIN_SLOW_DESKTOP_QUERIES,
                       "LEVRIN_DESKTOP_QUERY_DELAY_MS=" + juce::String (queryDelayMilliseconds) });
}

template <typename Measure> double least (const std::vector<ProbeResult>& loads, Measure measure)
{
    auto leastValue = std::numeric_limits<double>::infinity();

    for (const auto& load : loads)
        leastValue = std::min (leastValue, measure (load));

    return leastValue;
}
} // namespace

class DesktopQueryTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        for (int load = 0; load < kLoadsEach; ++load)
        {
            promptLoads.push_back (runProbeWithDesktopQueriesAnsweredAfter (kPromptAnswerMilliseconds));
            slowLoads.push_back (runProbeWithDesktopQueriesAnsweredAfter (kSlowAnswerMilliseconds));
        }
    }

    static inline std::vector<ProbeResult> promptLoads, slowLoads;
};

TEST_F (DesktopQueryTest, NoChildOfTheHostIsLeftBehind)
{
    for (const auto* loads : { &promptLoads, &slowLoads })
        for (const auto& load : *loads)
            EXPECT_TRUE (load.uncollectedChildren.isEmpty())
                << "uncollected children of the host after a " << (loads == &slowLoads ? "slow" : "prompt")
                << " answer: " << load.uncollectedChildren.joinIntoString (", ");
}

TEST_F (DesktopQueryTest, SlowAnswerDoesNotHoldUpLoading)
{
    const auto blocked = [] (const ProbeResult& load) { return load.blockedMilliseconds; };
    const auto took = [] (const ProbeResult& load) { return load.loadMilliseconds; };

    EXPECT_LE (least (slowLoads, blocked) - least (promptLoads, blocked), kAllowedExtraBlockedMilliseconds)
        << "least of " << kLoadsEach << " loads with a slow answer: blocked " << least (slowLoads, blocked)
        << " ms of " << least (slowLoads, took) << " ms; with a prompt one: blocked "
        << least (promptLoads, blocked) << " ms of " << least (promptLoads, took) << " ms";
}

// The framework reads the desktop's theme through GIO in the host's process, which must never end
// it nor fork it, whatever the desktop's settings look like.
TEST (DesktopSettingsRead, ARelocatableSchemaOfTheDesktopsNameIsTakenAsMissing)
{
    // GIO ends a process that makes settings of a schema without a path. The bus address only
    // lets the read go ahead; the memory backend never connects to it.
    EXPECT_NO_THROW (
        runProbe ({ "GSETTINGS_SCHEMA_DIR=" LEVRIN_RELOCATABLE_DESKTOP_SCHEMAS, "GSETTINGS_BACKEND=memory",
                    "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent" }));
}

TEST (DesktopSettingsRead, WithoutASessionBusNothingIsForkedToStartOne)
{
    // Where no bus is known, GLib would fork the host to run the first dbus-launch on the PATH.
    const auto records = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("levrin-desktop-settings-read", "");
    ASSERT_TRUE (records.createDirectory());
    const auto childStarts = records.getChildFile ("child-starts");
    const auto busLaunches = records.getChildFile ("bus-launches");
    const auto emptyRuntimeFolder = records.getChildFile ("runtime");
    ASSERT_TRUE (emptyRuntimeFolder.createDirectory());

    const auto load = runProbe ({ "-u", "DBUS_SESSION_BUS_ADDRESS", "GSETTINGS_BACKEND=dconf",
                                  "XDG_RUNTIME_DIR=" + emptyRuntimeFolder.getFullPathName(),
                                  juce::String ("PATH=" LEVRIN_NO_SESSION_BUS_PROGRAMS ":") +
                                      juce::SystemStats::getEnvironmentVariable ("PATH", {}),
                                  "LD_PRELOAD=" LEVRIN_CHILD_START_RECORDER,
                                  "LEVRIN_CHILD_START_LOG=" + childStarts.getFullPathName(),
                                  "LEVRIN_DBUS_LAUNCH_LOG=" + busLaunches.getFullPathName() });

    juce::StringArray startedChildren;
    childStarts.readLines (startedChildren);
    startedChildren.removeEmptyStrings();
    startedChildren.strings.removeIf ([] (const juce::String& child)
                                      { return child.endsWith ("/LevrinWebHelper"); });

    EXPECT_FALSE (busLaunches.exists()) << "dbus-launch was run by: " << busLaunches.loadFileAsString();
    EXPECT_TRUE (startedChildren.isEmpty()) << "the host started: " << startedChildren.joinIntoString (", ");
    EXPECT_TRUE (load.uncollectedChildren.isEmpty()) << load.uncollectedChildren.joinIntoString (", ");
    records.deleteRecursively();
}
