// The browser view with the real WebKit helper on a real X server: the page loads through
// the resource scheme, talks to the plug-in through native functions and a slider relay
// bound to a real parameter, cannot leave its origin, the helper with its WebKit
// processes ends with the view and with a killed host, and views that go while another
// X client resizes their windows leave nothing behind that ends the host.
#include "BrowserWindow.h"
#include "EmbeddedWindowResizerProcess.h"
#include "LogLines.h"
#include "MessageLoop.h"
#include "ParameterHost.h"
#include "ProcessTree.h"
#include "XRequestCount.h"

#include "web/ChildReaper.h"
#include "web/HelperExitStatus.h"
#include "web/SharedHelper.h"
#include "web/WebSliderParameterAttachment.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace levrin::web
{
namespace
{
using test::onMessageThread;
using test::waitUntil;
using namespace std::chrono_literals;

// Generous bounds for waits on conditions: every suite runs at once, on a loaded machine, where a
// helper alone may take its whole start allowance and processes are slow to be scheduled.
constexpr auto kPageTimeout = 60s;
constexpr auto kProcessEndTimeout = 10s;
const juce::String kHelperName ("LevrinWebHelper");
const juce::String kWebProcessName ("WebKitWebProcess");
const juce::String kNetworkProcessName ("WebKitNetworkProcess");

/** The helper this process started most recently, or 0. */
pid_t newestHelper (const std::vector<pid_t>& excluding = {})
{
    for (const auto pid : test::childrenNamed (getpid(), kHelperName))
        if (std::find (excluding.begin(), excluding.end(), pid) == excluding.end())
            return pid;
    return 0;
}

bool allEndWithin (const std::vector<pid_t>& pids, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (! std::all_of (pids.begin(), pids.end(), test::hasEnded))
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (10ms);
    }
    return true;
}

const juce::String kPushScript ("window.pushes = (window.pushes || 0) + 1");

/** Pushes to a page at an editor's rate, as an editor's timer does, a number of times, and
    counts the X requests that the pushes make. Message thread only. */
class PeriodicPushes : private juce::Timer
{
public:
    PeriodicPushes (WebBrowserComponent& browserToPush, int pushesToSend)
        : browser (browserToPush)
        , remaining (pushesToSend)
    {
        startTimerHz (30);
    }

    ~PeriodicPushes() override { stopTimer(); }

    bool sentAll() const { return remaining == 0; }

    /** The X requests made while sending them. */
    unsigned long requestsMadeByPushes = 0;

private:
    void timerCallback() override
    {
        // Counted around the push alone: the framework makes requests of its own now and then.
        const auto requestsBefore = test::xRequestsSentByTheLayer();
        browser.evaluateJavascriptUnlessBusy (kPushScript);
        requestsMadeByPushes += test::xRequestsSentByTheLayer() - requestsBefore;

        if (--remaining == 0)
            stopTimer();
    }

    WebBrowserComponent& browser;
    int remaining;
};

//==============================================================================
class WebBrowserIntegration : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        onMessageThread (
            []
            {
                host = std::make_unique<test::ParameterHost>();
                gainRelay = std::make_unique<WebSliderRelay> ("gain");
                page =
                    std::make_unique<test::BrowserWindow> (WebBrowserOptions().withOptionsFrom (*gainRelay));
                gainAttachment =
                    std::make_unique<WebSliderParameterAttachment> (*host->gain, *gainRelay, nullptr);
                return 0;
            });

        pageLoaded = waitUntil ([] { return page->hasReport ("load"); }, kPageTimeout);
    }

    static void TearDownTestSuite()
    {
        onMessageThread (
            []
            {
                gainAttachment.reset();
                page.reset();
                gainRelay.reset();
                host.reset();
                return 0;
            });
    }

    void SetUp() override { ASSERT_TRUE (pageLoaded) << "the test page did not load"; }

    static juce::var report (const juce::String& name)
    {
        return onMessageThread ([&name]
                                { return page->hasReport (name) ? page->reports[name] : juce::var(); });
    }

    static bool waitForReport (const juce::String& name, const juce::var& expected)
    {
        return waitUntil ([&] { return page->hasReport (name) && page->reports[name] == expected; },
                          kPageTimeout);
    }

    static EvaluationResult evaluate (const juce::String& script)
    {
        std::promise<EvaluationResult> answer;
        onMessageThread (
            [&]
            {
                page->browser->evaluateJavascript (script, [&answer] (const EvaluationResult& result)
                                                   { answer.set_value (result); });
                return 0;
            });
        auto future = answer.get_future();
        EXPECT_EQ (future.wait_for (kPageTimeout), std::future_status::ready);
        return future.get();
    }

    /** How many periodic pushes the page has received. */
    static int pushesSeen() { return evaluate ("window.pushes || 0").getResult()->toString().getIntValue(); }

    /** Sends one periodic push and tells whether the page received it. */
    static bool pushLands()
    {
        const auto before = pushesSeen();
        onMessageThread (
            []
            {
                page->browser->evaluateJavascriptUnlessBusy (kPushScript);
                return 0;
            });
        return pushesSeen() > before;
    }

    /** Kills the views' web process and opens a view once the helper has heard of the end, which may
        be before it renews the views (always, where the run has it put off its idle work). The helper
        has heard once an evaluation that keeps the page busy has failed. */
    static void killWhileOpeningAView (pid_t webProcess,
                                       std::vector<std::shared_ptr<test::BrowserWindow>>& views)
    {
        auto busy = std::make_shared<std::promise<EvaluationResult>>();
        onMessageThread (
            [&]
            {
                page->browser->evaluateJavascript ("window.report ('busy', true); for (;;) {}",
                                                   [busy] (const EvaluationResult& result)
                                                   { busy->set_value (result); });
                return 0;
            });
        ASSERT_TRUE (waitUntil ([] { return page->hasReport ("busy"); }, kPageTimeout));

        ::kill (webProcess, SIGKILL);
        auto failed = busy->get_future();
        ASSERT_EQ (failed.wait_for (kPageTimeout), std::future_status::ready);
        EXPECT_NE (failed.get().getError(), nullptr);

        onMessageThread (
            [&]
            {
                views.push_back (std::make_shared<test::BrowserWindow>());
                return 0;
            });
    }

    static inline std::unique_ptr<test::ParameterHost> host;
    static inline std::unique_ptr<WebSliderRelay> gainRelay;
    static inline std::unique_ptr<test::BrowserWindow> page;
    static inline std::unique_ptr<WebSliderParameterAttachment> gainAttachment;
    static inline bool pageLoaded = false;
};
} // namespace

TEST_F (WebBrowserIntegration, PageLoadsThroughTheResourceScheme)
{
    EXPECT_EQ (report ("load").toString(), "juce://juce.backend/");

    const auto [loadedUrls, requestedPaths] =
        onMessageThread ([] { return std::make_pair (page->browser->loadedUrls, page->requestedPaths); });
    EXPECT_TRUE (loadedUrls.contains ("juce://juce.backend/"));
    for (const auto* path : { "/", "/main.js", "/js/juce/index.js", "/js/juce/check_native_interop.js" })
        EXPECT_TRUE (requestedPaths.contains (path)) << path;
}

TEST_F (WebBrowserIntegration, NativeFunctionResolvesWithItsCompletionValue)
{
    ASSERT_TRUE (waitUntil ([] { return page->hasReport ("echo"); }, kPageTimeout));
    EXPECT_EQ (juce::JSON::toString (report ("echo"), true),
               R"(["hello", 42, {"nested": "it's \\ \"quoted\""}])");
}

TEST_F (WebBrowserIntegration, SliderRelayMovesTheParameterAndThePageSeesHostChanges)
{
    // The page's slider knows the range once the initial update has brought properties and value.
    ASSERT_TRUE (waitForReport ("gain", 0.0));

    evaluate ("setGainFromPage (0.75);");
    EXPECT_TRUE (waitUntil ([] { return host->gain->get() == 20.0f; }, kPageTimeout)) << host->gain->get();

    // From this worker thread, as a host's automation would.
    host->gain->setValueNotifyingHost (host->gain->convertTo0to1 (-7.5f));
    EXPECT_TRUE (waitForReport ("gain", -7.5)) << juce::JSON::toString (report ("gain"));
}

TEST_F (WebBrowserIntegration, EvaluateJavascriptReturnsValuesAndErrors)
{
    const auto value = evaluate ("({ answer: 6 * 7, title: document.title })");
    ASSERT_NE (value.getResult(), nullptr);
    EXPECT_EQ ((int) (*value.getResult())["answer"], 42);
    EXPECT_EQ ((*value.getResult())["title"].toString(), "Bridge test");

    const auto failure = evaluate ("throw new Error ('deliberate')");
    ASSERT_NE (failure.getError(), nullptr);
    EXPECT_TRUE (failure.getError()->contains ("deliberate")) << *failure.getError();
}

TEST_F (WebBrowserIntegration, MissingResourceFailsThePageFetch)
{
    EXPECT_TRUE (waitForReport ("missingFetch", "failed")) << report ("missingFetch").toString();
    EXPECT_TRUE (onMessageThread ([] { return page->requestedPaths.contains ("/missing.txt"); }));
}

TEST_F (WebBrowserIntegration, ThePageCannotLeaveItsOriginOrOpenWindows)
{
    EXPECT_TRUE (waitForReport ("newWindow", "refused"));

    evaluate ("location.href = 'file:///etc/hostname'; 0");
    onMessageThread (
        []
        {
            page->browser->goToURL ("file:///etc/hostname");
            return 0;
        });
    std::this_thread::sleep_for (1s);

    const auto location = evaluate ("location.href");
    ASSERT_NE (location.getResult(), nullptr);
    EXPECT_EQ (location.getResult()->toString(), "juce://juce.backend/");
}

TEST_F (WebBrowserIntegration, ScreenshotOfTheScreenShowsThePage)
{
    const auto screenshot = juce::File (LEVRIN_WEB_ARTIFACTS_DIR).getChildFile ("page.png");
    screenshot.getParentDirectory().createDirectory();
    const auto viewBounds = onMessageThread ([] { return page->browser->getScreenBounds(); });

    // WebKit paints some time after the load event: the screen is taken until the page shows.
    juce::Colour centre;
    const auto pageShown = [&]
    {
        screenshot.deleteFile();
        juce::ChildProcess import;
        if (! import.start (juce::StringArray{ "import", "-window", "root", screenshot.getFullPathName() }) ||
            ! import.waitForProcessToFinish (20000) || import.getExitCode() != 0)
            return false;

        const auto image = juce::ImageFileFormat::loadFrom (screenshot);
        if (! image.isValid())
            return false;

        centre = image.getPixelAt (viewBounds.getCentreX(), viewBounds.getCentreY());
        return centre == test::kTestPageColour;
    };

    EXPECT_TRUE (test::pollUntil (pageShown, kPageTimeout)) << centre.toDisplayString (false);
}

TEST_F (WebBrowserIntegration, ViewsShareOneHelperWhichEndsAWhileAfterTheLastWithItsWebKitProcesses)
{
    const auto helper = newestHelper();
    ASSERT_NE (helper, 0);
    auto second = onMessageThread ([] { return std::make_shared<test::BrowserWindow>(); });
    ASSERT_TRUE (waitUntil ([&] { return second->hasReport ("load"); }, kPageTimeout));

    // The second view's page runs in the first one's helper and web process.
    EXPECT_EQ (test::childrenNamed (getpid(), kHelperName), std::vector<pid_t>{ helper });
    EXPECT_EQ (test::descendantsNamed (helper, kWebProcessName).size(), 1u);
    EXPECT_EQ (test::descendantsNamed (helper, kNetworkProcessName).size(), 1u);

    auto processes = test::descendantsOf (helper);
    processes.push_back (helper);

    onMessageThread (
        [&second]
        {
            second.reset();
            return 0;
        });
    EXPECT_NE (evaluate ("1 + 1").getResult(), nullptr) << "the first view lost its page";

    onMessageThread (
        []
        {
            page.reset();
            return 0;
        });

    // A host that closes its last editor and opens one again at once finds the helper still there.
    EXPECT_FALSE (test::hasEnded (helper));
    EXPECT_TRUE (
        allEndWithin (processes, std::chrono::milliseconds (SharedHelper::kLingerMs) + kProcessEndTimeout));
    EXPECT_TRUE (waitUntil ([helper] { return ! test::readProcess (helper).has_value(); }, kPageTimeout))
        << "the helper was not collected";
}

void setShownByTheFramework (test::BrowserWindow& window, bool shown)
{
    onMessageThread (
        [&]
        {
            window.window.setVisible (shown);
            return 0;
        });
}

// As a host that hides its plug-in windows does: the framework sees no change of visibility.
void setShownBehindTheFrameworksBack (test::BrowserWindow& window, bool shown)
{
    window.setMappedBehindTheFrameworksBack (shown);
}

/** A way of hiding a view's window and showing it again. */
struct ShowingAgain
{
    const char* name;
    void (*setShown) (test::BrowserWindow& window, bool shown);
};

void PrintTo (const ShowingAgain& showingAgain, std::ostream* stream)
{
    *stream << showingAgain.name;
}

class WebBrowserRestartBudget : public WebBrowserIntegration, public testing::WithParamInterface<ShowingAgain>
{
};

INSTANTIATE_TEST_SUITE_P (ShownAgain, WebBrowserRestartBudget,
                          testing::Values (ShowingAgain{ "ByTheFramework", setShownByTheFramework },
                                           ShowingAgain{ "BehindTheFrameworksBack",
                                                         setShownBehindTheFrameworksBack }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_P (WebBrowserRestartBudget, AHelperThatKeepsDyingIsRestartedThreeTimesAMinuteThenWhenShownAgain)
{
    auto ownHelpers = test::childrenNamed (getpid(), kHelperName);
    auto log = onMessageThread (
        [] { return std::make_shared<test::LogLines> ("Levrin: the browser helper ended: "); });
    auto second = onMessageThread ([] { return std::make_shared<test::BrowserWindow>(); });
    const auto bothLoaded = [&] { return page->hasReport ("load") && second->hasReport ("load"); };
    ASSERT_TRUE (waitUntil (bothLoaded, kPageTimeout));
    ownHelpers.clear();

    // The budget counts helpers that showed a window; one that has is killed at once, without
    // waiting for its pages, so that the restarts fit in the budget's window on a slow machine.
    const auto bothEmbedded = [&]
    { return page->browser->getNumChildComponents() > 0 && second->browser->getNumChildComponents() > 0; };

    // Waits for a helper not seen before that has reached the given state, and kills it; false
    // when none came (and nothing is killed: a pid of 0 would be this process's group).
    auto killNextHelper = [&] (const std::function<bool()>& ready)
    {
        pid_t helper = 0;
        const auto helperCame = waitUntil (
            [&]
            {
                helper = newestHelper (ownHelpers);
                return helper != 0 && ready();
            },
            kPageTimeout);

        if (! helperCame || helper == 0)
            return false;

        ownHelpers.push_back (helper);
        onMessageThread (
            [&]
            {
                page->reports.erase ("load");
                return second->reports.erase ("load");
            });
        return ::kill (helper, SIGKILL) == 0;
    };

    const auto firstKill = std::chrono::steady_clock::now();
    for (int ended = 1; ended <= RestartBudget::kMaxRestarts + 1; ++ended)
    {
        ASSERT_TRUE (killNextHelper (bothEmbedded)) << "no helper came after " << ended - 1 << " ended";
        ASSERT_TRUE (waitUntil ([&] { return log->lines.size() == ended; }, kPageTimeout));
        EXPECT_EQ (onMessageThread ([&] { return log->lines[ended - 1]; }),
                   "Levrin: the browser helper ended: signal 9");
    }
    const std::chrono::duration<double, std::milli> killing = std::chrono::steady_clock::now() - firstKill;
    ASSERT_LT (killing.count(), RestartBudget::kWindowMs)
        << "the helpers took longer to show their windows than the budget's window";

    // The fourth end within the minute starts nothing; every view has let go of the dead window,
    // and a script asked of a view now fails at once instead of waiting for a helper.
    EXPECT_EQ (onMessageThread ([&] { return newestHelper (ownHelpers); }), 0);
    EXPECT_EQ (onMessageThread ([&] { return second->browser->getNumChildComponents(); }), 0);
    EXPECT_EQ (onMessageThread ([&] { return page->browser->getNumChildComponents(); }), 0);
    const auto unanswerable = evaluate ("1 + 1");
    ASSERT_NE (unanswerable.getError(), nullptr);

    // Showing one view again brings a helper back for both, with their pages.
    const auto& showingAgain = GetParam();
    showingAgain.setShown (*second, false);
    showingAgain.setShown (*second, true);
    ASSERT_TRUE (killNextHelper (bothLoaded)) << "no helper came when the view was shown again";
    EXPECT_TRUE (
        waitUntil ([&] { return log->lines.size() == RestartBudget::kMaxRestarts + 2; }, kPageTimeout));

    onMessageThread (
        [&]
        {
            second.reset();
            log.reset();
            return 0;
        });
}

TEST_F (WebBrowserIntegration,
        AWebProcessThatKeepsDyingComesBackAsOneForEveryViewThreeTimesAMinuteThenEndsTheHelper)
{
    auto log =
        onMessageThread ([] { return std::make_shared<test::LogLines> ("Levrin: the browser helper "); });
    const auto helper = newestHelper();
    ASSERT_NE (helper, 0);

    // Three views, as three editors of a host: after each end of their web process, one new web
    // process serves them all again.
    auto others = onMessageThread (
        []
        {
            return std::vector<std::shared_ptr<test::BrowserWindow>>{
                std::make_shared<test::BrowserWindow>(), std::make_shared<test::BrowserWindow>()
            };
        });
    const auto allLoaded = [&]
    {
        return page->hasReport ("load") &&
               std::all_of (others.begin(), others.end(),
                            [] (auto& window) { return window->hasReport ("load"); });
    };
    const auto forgetLoads = [&]
    {
        onMessageThread (
            [&]
            {
                page->reports.erase ("load");
                for (auto& window : others)
                    window->reports.erase ("load");
                return 0;
            });
    };
    // The one web process of a helper's views, 0 when there is none or more than one. WebKit may
    // keep a process that no view uses any more for a while before it ends it.
    const auto soleWebProcessOf = [] (pid_t helperProcess)
    {
        pid_t sole = 0;
        waitUntil (
            [&]
            {
                const auto webProcesses = test::descendantsNamed (helperProcess, kWebProcessName);
                sole = webProcesses.size() == 1 ? webProcesses.front() : 0;
                return sole != 0;
            },
            kPageTimeout);
        return sole;
    };
    ASSERT_TRUE (waitUntil (allLoaded, kPageTimeout));

    for (int killed = 1; killed <= RestartBudget::kMaxRestarts; ++killed)
    {
        const auto webProcess = soleWebProcessOf (helper);
        ASSERT_NE (webProcess, 0) << "before kill " << killed << ": "
                                  << test::descendantsNamed (helper, kWebProcessName).size()
                                  << " web processes";
        forgetLoads();

        if (killed == 1)
            ASSERT_NO_FATAL_FAILURE (killWhileOpeningAView (webProcess, others));
        else
            ::kill (webProcess, SIGKILL);

        // The pages come back in a new web process, with the same helper.
        ASSERT_TRUE (waitUntil (allLoaded, kPageTimeout)) << killed;
        EXPECT_EQ (newestHelper(), helper);
    }

    const auto webProcess = soleWebProcessOf (helper);
    ASSERT_NE (webProcess, 0);
    forgetLoads();
    ::kill (webProcess, SIGKILL);

    // The helper gives up with a status of its own, and the host's restart rules take over.
    ASSERT_TRUE (waitUntil ([&] { return ! log->lines.isEmpty(); }, kPageTimeout));
    EXPECT_EQ (onMessageThread ([&] { return log->lines[0]; }),
               "Levrin: the browser helper ended: exit status " +
                   juce::String (static_cast<int> (HelperExitStatus::webProcessKeepsEnding)));
    EXPECT_TRUE (allEndWithin ({ helper }, kProcessEndTimeout));
    EXPECT_TRUE (waitUntil ([&] { return newestHelper() != 0 && allLoaded(); }, kPageTimeout));
    EXPECT_NE (soleWebProcessOf (newestHelper()), 0)
        << test::descendantsNamed (newestHelper(), kWebProcessName).size() << " web processes";

    onMessageThread (
        [&]
        {
            others.clear();
            log.reset();
            return 0;
        });
}

TEST_F (WebBrowserIntegration, AnUnmappedWindowGetsNoPeriodicUpdatesAndTheFirstAfterMappingArrives)
{
    ASSERT_TRUE (pushLands());

    // As a host does when its plug-in window is closed: the window goes, the editor stays. The
    // view hears of it from the X server a moment later: a push sent before may land, and once
    // one does not, none does.
    page->setMappedBehindTheFrameworksBack (false);
    ASSERT_TRUE (test::pollUntil ([&] { return ! pushLands(); }, kPageTimeout));
    EXPECT_FALSE (pushLands());
    EXPECT_FALSE (pushLands());

    page->setMappedBehindTheFrameworksBack (true);
    EXPECT_TRUE (test::pollUntil (pushLands, kPageTimeout));
}

TEST_F (WebBrowserIntegration, ViewsGoingWhileAnotherClientResizesTheirWindowsLeaveTheHostRunning)
{
    // Each resize of a helper's window queues work for its view's embedding; every view that goes
    // (closed, or let go of when its helper ends) goes with some of that still queued.
    test::EmbeddedWindowResizerProcess resizer;
    ASSERT_TRUE (resizer.isRunning());

    constexpr int kViews = 3;
    constexpr int kCycles = 6;
    std::vector<std::shared_ptr<test::BrowserWindow>> views;
    const auto closeViews = [&]
    {
        onMessageThread (
            [&]
            {
                views.clear();
                return 0;
            });
    };
    // A failed assertion leaves too: the views still go on the message thread.
    const juce::ScopeGuard closeViewsOnLeaving{ [&] { closeViews(); } };

    // Waits until every view shows its page, and the resizer has been over their windows since.
    const auto shownAndResized = [&]
    {
        const auto allShown = [&]
        {
            return std::all_of (views.begin(), views.end(),
                                [] (const auto& view) {
                                    return view->hasReport ("load") &&
                                           view->browser->getNumChildComponents() > 0;
                                });
        };
        if (! waitUntil (allShown, kPageTimeout))
            return false;

        const auto round = resizer.roundsDone();
        return test::pollUntil ([&] { return resizer.roundsDone() >= round + 2; }, kPageTimeout);
    };

    for (int cycle = 1; cycle <= kCycles; ++cycle)
    {
        onMessageThread (
            [&]
            {
                for (int index = 0; index < kViews; ++index)
                    views.push_back (std::make_shared<test::BrowserWindow>());
                return 0;
            });
        ASSERT_TRUE (shownAndResized()) << "cycle " << cycle;

        // Twice, within the restart budget: the helper ends under the open views.
        if (cycle % 3 == 2)
        {
            const auto helper = newestHelper();
            ASSERT_NE (helper, 0);
            onMessageThread (
                [&]
                {
                    for (auto& view : views)
                        view->reports.erase ("load");
                    return 0;
                });
            ::kill (helper, SIGKILL);
            ASSERT_TRUE (shownAndResized()) << "cycle " << cycle << " after the helper was killed";
            EXPECT_NE (newestHelper(), helper);
        }

        // Closed at once, as editors are when a host closes a session.
        closeViews();
    }

    EXPECT_NE (evaluate ("1 + 1").getResult(), nullptr) << "the first view lost its page";
}

TEST_F (WebBrowserIntegration, PushesToAMappedUnchangedWindowMakeNoXRequests)
{
    // Whether the view can be seen comes from what the X server told before: asking it at each
    // push would hold up the host's message thread for a round trip per editor at every push.
    ASSERT_TRUE (pushLands());
    const auto pushesBefore = pushesSeen();

    auto pushes = onMessageThread ([] { return std::make_shared<PeriodicPushes> (*page->browser, 30); });
    ASSERT_TRUE (waitUntil ([&] { return pushes->sentAll(); }, kPageTimeout));

    EXPECT_EQ (onMessageThread ([&] { return pushes->requestsMadeByPushes; }), 0u);
    EXPECT_GT (pushesSeen(), pushesBefore) << "no push reached the page";
    onMessageThread (
        [&]
        {
            pushes.reset();
            return 0;
        });
}

TEST_F (WebBrowserIntegration, KillingTheHostEndsTheHelperAndItsWebKitProcesses)
{
    juce::ChildProcess hostProcess;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    ASSERT_TRUE (hostProcess.start (juce::StringArray{ self, "--host-for-kill-test" },
                                    juce::ChildProcess::wantStdOut));

    // The host prints its helper's id once the page has loaded.
    juce::String output;
    char character = 0;
    while (character != '\n' && hostProcess.readProcessOutput (&character, 1) == 1)
        output += juce::String::charToString ((juce::juce_wchar) (unsigned char) character);

    const auto helper = (pid_t) output.fromFirstOccurrenceOf ("helper ", false, false).getIntValue();
    ASSERT_GT (helper, 0) << output;
    auto processes = test::descendantsOf (helper);
    EXPECT_FALSE (processes.empty());
    processes.push_back (helper);

    ASSERT_TRUE (hostProcess.kill());
    EXPECT_TRUE (allEndWithin (processes, kProcessEndTimeout));
}

TEST (WebBrowserShutdown, WebKitsProcessesEndWithTheHelperWhenAHostQuitsWithAViewOpen)
{
    // Processes whose parent ends come to this process rather than to the system's first process,
    // so a group of stopped processes left without the helper is never orphaned, which would
    // have the kernel continue them, and they stay as a hung process would.
    ASSERT_EQ (::prctl (PR_SET_CHILD_SUBREAPER, 1), 0);

    struct Case
    {
        const char* what;
        bool webKitStopped;
    };

    const Case cases[] = {
        { "WebKit's processes running", false },
        { "WebKit's processes stopped, as hung ones that never see the helper go", true },
    };

    for (const auto& c : cases)
    {
        auto window = onMessageThread ([] { return std::make_shared<test::BrowserWindow>(); });
        ASSERT_TRUE (waitUntil ([&] { return window->hasReport ("load"); }, kPageTimeout)) << c.what;
        const auto helper = newestHelper();
        auto processes = test::descendantsOf (helper);
        ASSERT_FALSE (processes.empty()) << c.what;

        if (c.webKitStopped)
            for (const auto pid : processes)
                ::kill (pid, SIGSTOP);

        // As the framework ends in a quitting host: the editor goes, then the shared helper and
        // then the reaper, in the order the framework deletes them.
        onMessageThread (
            [&]
            {
                window.reset();
                SharedHelper::deleteInstance();
                ChildReaper::deleteInstance();
                return 0;
            });

        processes.push_back (helper);
        EXPECT_TRUE (allEndWithin (processes, kProcessEndTimeout)) << c.what;

        // Nobody else collects what came to this process.
        while (::waitpid (-1, nullptr, WNOHANG) > 0)
            ;
    }
}

//==============================================================================
int runHostForKillTest()
{
    return test::runWithMessageLoop (
        []
        {
            auto window = onMessageThread ([] { return std::make_shared<test::BrowserWindow>(); });

            if (! waitUntil ([&] { return window->hasReport ("load"); }, kPageTimeout))
                return 1;

            std::printf ("helper %d\n", (int) newestHelper());
            std::fflush (stdout);

            for (;;)
                pause();
        });
}
} // namespace levrin::web
