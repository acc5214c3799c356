// The helper's process as the plug-in sees it, with small scripts standing in for the helper
// program: every end, a failed start included, is reported once and after the constructor, a
// garbled stream makes the helper quit, a helper that reads nothing is killed once it does no
// work (or works too long), and destroying the process object never waits for the helper,
// which is still collected.
//
// The same tests run again with process descriptors refused (see RefusedProcessDescriptors.c),
// and the hang rule without scheduler statistics (see MissingSchedulerStatistics.c).
#include "LogLines.h"
#include "MessageLoop.h"
#include "ProcessTree.h"

#include "web/HelperProcess.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace levrin::web
{
namespace
{
using test::onMessageThread;
using test::waitUntil;
using namespace std::chrono_literals;

constexpr auto kEndTimeout = 20s;
const juce::String kEndedLog ("Levrin: the browser helper ended: ");

// What a helper that has started sends first: its view's window (an empty one). Until then it
// is still starting, and the hang rule waits longer.
const juce::String kSendsItsFirstFrame (
    "printf '\\144\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000' >&4\n");

// Works without end and never reads, as a helper that goes through a burst of views on a
// loaded machine does for a while.
const juce::String kKeepsWorking ("while :; do :; done");

/** A shell script in a folder of its own, standing in for the helper program, which runs
    under the script's name until it executes another. The folder is named after this process:
    test processes running at once must never share one. */
class FakeHelper
{
public:
    explicit FakeHelper (const juce::String& body, const juce::String& name = "helper")
        : program (folder.getChildFile (name))
    {
        folder.createDirectory();
        program.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
        program.setExecutePermission (true);
    }

    ~FakeHelper() { folder.deleteRecursively(); }

    const juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getNonexistentChildFile ("levrin-fake-helper-" + juce::String (getpid()), "", false);
    const juce::File program;
};

/** One helper process object, made and destroyed on the message thread, with the frames it
    received, the ends it reported and, unless runs at once share a log, the lines it logged. */
class HelperRun
{
public:
    explicit HelperRun (const juce::File& program, bool keepsItsLog = true)
    {
        onMessageThread (
            [&]
            {
                if (keepsItsLog)
                    log = std::make_unique<test::LogLines> ("Levrin: the browser helper ");

                helper = std::make_unique<HelperProcess> (
                    program, [this] (const Frame&) { ++frames; },
                    [this]
                    {
                        ++ends;
                        endedAt = std::chrono::steady_clock::now();
                    });
                endsDuringConstruction = ends;
                return 0;
            });
    }

    ~HelperRun() { destroyHelper(); }

    bool waitForEnd (std::chrono::milliseconds timeout = kEndTimeout) const
    {
        return waitUntil ([this] { return ends > 0; }, timeout);
    }

    bool waitForFirstFrame() const
    {
        return waitUntil ([this] { return frames > 0; }, kEndTimeout);
    }

    void send (const Frame& frame)
    {
        onMessageThread (
            [&]
            {
                helper->send (frame);
                return 0;
            });
    }

    int endsReported() const
    {
        return onMessageThread ([this] { return ends; });
    }

    /** One line each, in order. */
    juce::String loggedLines() const
    {
        return onMessageThread ([this] { return log->lines.joinIntoString ("\n"); });
    }

    void destroyHelper()
    {
        onMessageThread (
            [this]
            {
                helper.reset();
                log.reset();
                return 0;
            });
    }

    std::unique_ptr<HelperProcess> helper;
    std::unique_ptr<test::LogLines> log;
    int frames = 0;
    int ends = 0;
    std::chrono::steady_clock::time_point endedAt;
    int endsDuringConstruction = 0;
};

/** The child of this process that the fake helper became, once it is there. */
pid_t waitForChildNamed (const juce::String& name)
{
    pid_t child = 0;
    EXPECT_TRUE (waitUntil (
        [&]
        {
            const auto children = test::childrenNamed (getpid(), name);
            child = children.empty() ? 0 : children.front();
            return child != 0;
        },
        kEndTimeout))
        << name;
    return child;
}

bool isGone (pid_t pid)
{
    return ! test::readProcess (pid).has_value();
}
} // namespace

TEST (HelperProcess, AProgramThatCannotStartIsReportedOnceAsAnEndAfterTheConstructor)
{
    const juce::File missing ("/nonexistent/LevrinWebHelper");
    HelperRun run (missing);

    EXPECT_EQ (run.endsDuringConstruction, 0);
    ASSERT_TRUE (run.waitForEnd());
    EXPECT_EQ (run.endsReported(), 1);
    EXPECT_FALSE (onMessageThread ([&] { return run.helper->isRunning(); }));
    EXPECT_EQ (run.loggedLines(),
               "Levrin: the browser helper could not be started: " + missing.getFullPathName());
}

TEST (HelperProcess, AnEndIsCollectedAndReportedOnce)
{
    struct Case
    {
        const char* what;
        const char* script;
        const char* howItEnded;
    };

    const Case cases[] = {
        { "exits at once", "exit 7", "exit status 7" },
        // A header announcing more than the reader takes, then it reads commands until told to go.
        { "garbles its stream, then quits when asked",
          "printf '\\001\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\377\\377\\377\\377' >&4\n"
          "exec cat <&3 >/dev/null",
          "exit status 0" },
    };

    for (const auto& c : cases)
    {
        FakeHelper fake (c.script);
        HelperRun run (fake.program);

        ASSERT_TRUE (run.waitForEnd()) << c.what;
        EXPECT_EQ (run.endsDuringConstruction, 0) << c.what;
        EXPECT_EQ (run.endsReported(), 1) << c.what;
        EXPECT_EQ (run.loggedLines(), kEndedLog + c.howItEnded) << c.what;
    }
}

TEST (HelperProcess, AHelperThatReadsNothingIsKilledOnceItDoesNoWorkForTheHangTimeoutOrWorksTooLong)
{
    struct Case
    {
        const char* what;
        juce::String script;
        juce::String name;
        bool stoppedAfterTheSend;
        int killedAfterMs;
    };

    // The cases run at once, so that the long one sets the time the test takes.
    const Case cases[] = {
        { "sleeps, as a deadlocked helper does", "exec sleep 600", "sleeping-helper", false,
          HelperProcess::kHangTimeoutMs },
        { "works, then is stopped", kKeepsWorking, "stopped-helper", true, HelperProcess::kHangTimeoutMs },
        { "keeps working", kKeepsWorking, "working-helper", false, HelperProcess::kWorkingHangTimeoutMs },
    };

    test::LogLines log (kEndedLog);
    std::vector<std::unique_ptr<FakeHelper>> fakes;
    std::vector<std::unique_ptr<HelperRun>> runs;
    std::vector<std::chrono::steady_clock::time_point> sentAt;

    for (const auto& c : cases)
    {
        fakes.push_back (std::make_unique<FakeHelper> (kSendsItsFirstFrame + c.script, c.name));
        runs.push_back (std::make_unique<HelperRun> (fakes.back()->program, false));
        ASSERT_TRUE (runs.back()->waitForFirstFrame()) << c.what;
        sentAt.push_back (std::chrono::steady_clock::now());
        runs.back()->send ({ FrameType::goToUrl, 0, "juce://juce.backend/" });

        if (c.stoppedAfterTheSend)
        {
            const auto child = waitForChildNamed (c.name);
            ASSERT_NE (child, 0) << c.what;
            ::kill (child, SIGSTOP);
        }
    }

    for (std::size_t index = 0; index < std::size (cases); ++index)
    {
        const auto& c = cases[index];
        const auto bound = std::chrono::milliseconds (c.killedAfterMs);
        ASSERT_TRUE (runs[index]->waitForEnd (bound + kEndTimeout)) << c.what;
        const auto endedAfter = std::chrono::duration_cast<std::chrono::milliseconds> (
            onMessageThread ([&] { return runs[index]->endedAt; }) - sentAt[index]);
        EXPECT_GE (endedAfter.count(), c.killedAfterMs) << c.what;
        EXPECT_EQ (runs[index]->endsReported(), 1) << c.what;
    }

    auto lines = onMessageThread ([&] { return log.lines; });
    lines.sort (false);
    EXPECT_EQ (lines.joinIntoString ("\n"), kEndedLog + "signal 9 (it read nothing for 30 s)\n" + kEndedLog +
                                                "signal 9 (it read nothing for 5 s)\n" + kEndedLog +
                                                "signal 9 (it read nothing for 5 s)");
}

TEST (HelperProcess, DestroyingItNeverWaitsForTheHelperWhichIsStillCollected)
{
    struct Case
    {
        const char* what;
        const char* script;
        const char* runningAs;
        bool stopped;
    };

    const Case cases[] = {
        { "a helper that quits when asked", "exec cat <&3 >/dev/null", "cat", false },
        // Only a kill ends it, and only after the grace a helper gets to quit by itself.
        { "a stopped helper", "exec sleep 600", "sleep", true },
    };

    for (const auto& c : cases)
    {
        FakeHelper fake (c.script);
        HelperRun run (fake.program);
        const auto child = waitForChildNamed (c.runningAs);
        ASSERT_NE (child, 0) << c.what;

        if (c.stopped)
        {
            ::kill (child, SIGSTOP);
            ASSERT_TRUE (waitUntil (
                [&]
                {
                    const auto info = test::readProcess (child);
                    return info.has_value() && info->state == 'T';
                },
                kEndTimeout));
        }

        const auto stillThereAfterDestruction = onMessageThread (
            [&]
            {
                run.helper.reset();
                return ! test::hasEnded (child);
            });

        if (c.stopped)
            EXPECT_TRUE (stillThereAfterDestruction) << "the destructor waited for the helper";

        EXPECT_TRUE (waitUntil ([&] { return isGone (child); }, kEndTimeout))
            << c.what << " was not collected";
        EXPECT_EQ (run.endsReported(), 0) << c.what;
    }
}

/** Where a run asks for refused process descriptors, they are refused, so that the tests above
    show the fallback to the process id and not the descriptors themselves. */
TEST (HelperProcess, ProcessDescriptorsAreRefusedWhereTheRunAsksSo)
{
    const auto* refusal = std::getenv ("LEVRIN_REFUSED_PIDFD");

    if (refusal == nullptr)
        GTEST_SKIP() << "process descriptors as the kernel gives them";

    const juce::String how (refusal);
    const auto descriptor = ::syscall (SYS_pidfd_open, getpid(), 0);

    if (how == "waitid")
    {
        ASSERT_GE (descriptor, 0);
        siginfo_t info{};
        EXPECT_EQ (::waitid (static_cast<idtype_t> (3), (id_t) descriptor, &info, WEXITED | WNOHANG), -1);
        EXPECT_EQ (errno, EINVAL);
        ::close ((int) descriptor);
        return;
    }

    EXPECT_EQ (descriptor, -1);
    EXPECT_EQ (errno, how == "EPERM" ? EPERM : ENOSYS);
}

/** Where a run asks for a kernel without scheduler statistics, they are missing, so that the
    hang rule above is shown with the CPU time in clock ticks. */
TEST (HelperProcess, SchedulerStatisticsAreMissingWhereTheRunAsksSo)
{
    if (std::getenv ("LEVRIN_NO_SCHEDSTAT") == nullptr)
        GTEST_SKIP() << "scheduler statistics as the kernel gives them";

    const auto path = "/proc/self/task/" + std::to_string (::gettid()) + "/schedstat";
    EXPECT_EQ (::open (path.c_str(), O_RDONLY), -1);
    EXPECT_EQ (errno, ENOENT);
}
} // namespace levrin::web
