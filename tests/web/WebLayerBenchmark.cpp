// Benchmark of the browser view layer with the real WebKit helper (not a test: it asserts
// nothing). Run it on an X server, for instance:
//   scripts/run-under-xvfb.sh <build>/tests/web/LevrinWebBenchmark
// It reports the time from creating the view to the page's load event, the plug-in's cost
// and the helper's CPU load (with WebKit's processes) for a 30 Hz script push like the
// meter push, and the round trip of a native function call seen from the page.
#include "BrowserWindow.h"
#include "MessageLoop.h"
#include "ProcessTree.h"

#include <algorithm>
#include <unistd.h>

namespace levrin::web::test
{
namespace
{
using namespace std::chrono_literals;

constexpr int kPageLoadRuns = 5;
constexpr int kPushIntervalMs = 33;
constexpr auto kPushDuration = 10s;
constexpr int kNativeCalls = 200;

// The same shape and length as the meter push's line.
const char* const kPushScript =
    "if (typeof updateMeters === 'function') { updateMeters({inputPeakL:0.501187, inputPeakR:0.498812, "
    "inputRmsL:0.251189, inputRmsR:0.249885,outputPeakL:0.501187, outputPeakR:0.498812, outputRmsL:0.251189, "
    "outputRmsR:0.249885,vuLevelL:0.250000, vuLevelR:0.250000, vuLevelOutL:0.250000, vuLevelOutR:0.250000,"
    "momentaryLufsIn:-18.500000, momentaryLufsOut:-18.500000,momentaryLUFS:-100.000000, "
    "shortTermLUFS:-100.000000, "
    "integratedLUFS:-100.000000, samplePeakDBFS:-100.000000,learnState:0, learnElapsedSeconds:0.000000, "
    "learnConfidence:0}); }";

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

/** CPU seconds (user + system) used so far by pid and every process below it. */
double cpuSecondsOfTree (pid_t pid)
{
    auto pids = descendantsOf (pid);
    pids.push_back (pid);
    double ticks = 0.0;

    for (const auto process : pids)
    {
        const auto stat = juce::File ("/proc/" + juce::String (process) + "/stat").loadFileAsString();
        const auto fields =
            juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
        ticks += fields[12].getDoubleValue() + fields[13].getDoubleValue(); // utime, stime
    }

    return ticks / (double) sysconf (_SC_CLK_TCK);
}

std::shared_ptr<BrowserWindow> openLoadedPage (double& millisecondsToLoad)
{
    auto window = onMessageThread (
        [&millisecondsToLoad]
        {
            const auto started = juce::Time::getMillisecondCounterHiRes();
            auto created = std::make_shared<BrowserWindow> (WebBrowserOptions().withNativeFunction (
                "ping",
                [] (const juce::Array<juce::var>&, NativeFunctionCompletion complete) { complete (true); }));
            millisecondsToLoad = started;
            return created;
        });

    // A lastLoadFinishedMs of zero means the load event has not arrived yet; this polls for up to
    // 30 s, and the value is then read again on the message thread to compute the elapsed time.
    waitUntil ([&] { return window->browser->lastLoadFinishedMs > 0.0; }, 30s);
    millisecondsToLoad =
        onMessageThread ([&] { return window->browser->lastLoadFinishedMs; }) - millisecondsToLoad;
    return window;
}

void benchmarkPageLoad()
{
    // Each run opens and destroys a fresh view, so the first run carries any cold-start cost and
    // is printed on its own next to the median.
    std::vector<double> loadTimes;
    for (int run = 0; run < kPageLoadRuns; ++run)
    {
        double milliseconds = 0.0;
        auto window = openLoadedPage (milliseconds);
        loadTimes.push_back (milliseconds);
        // The window is destroyed on the message thread, like it was created, before the next run
        // starts.
        onMessageThread (
            [&window]
            {
                window.reset();
                return 0;
            });
    }

    std::printf ("page ready (creation to load event): median %.0f ms, first %.0f ms, runs %d\n",
                 median (loadTimes), loadTimes.front(), kPageLoadRuns);
}

// Each tick times how long evaluateJavascript blocks the message thread, and keeps one duration
// per tick for the median and maximum.
class Pusher : public juce::Timer
{
public:
    explicit Pusher (WebBrowserComponent& browserToPush)
        : browser (browserToPush)
    {
    }

    void timerCallback() override
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        browser.evaluateJavascript (kPushScript);
        callMilliseconds.push_back (juce::Time::getMillisecondCounterHiRes() - started);
    }

    WebBrowserComponent& browser;
    std::vector<double> callMilliseconds;
};

/** Measures one 10 s phase: with push, the plug-in's cost per tick; in all, the helper's CPU. */
void measurePushPhase (WebBrowserComponent& browser, pid_t helper, const char* what, bool push)
{
    // The pusher is created, started, stopped and destroyed on the message thread, where its timer
    // callbacks run, while this thread only sleeps and samples CPU.
    auto pusher = onMessageThread ([&] { return std::make_shared<Pusher> (browser); });
    // CPU time is sampled before the timer starts and after it stops so the phase is bracketed,
    // for example 1.5 CPU seconds over 10 s of wall time gives 15 %.
    const auto cpuBefore = cpuSecondsOfTree (helper);
    const auto wallBefore = std::chrono::steady_clock::now();
    onMessageThread (
        [&]
        {
            // With push false the timer never starts, so the phase measures idle CPU and the tick
            // list stays empty, which prints zero for median and max.
            if (push)
                pusher->startTimer (kPushIntervalMs);
            return 0;
        });
    std::this_thread::sleep_for (kPushDuration);
    onMessageThread (
        [&]
        {
            pusher->stopTimer();
            return 0;
        });
    const auto wallSeconds =
        std::chrono::duration<double> (std::chrono::steady_clock::now() - wallBefore).count();
    // The tree can hold several processes, so this percentage can exceed 100 when they use more
    // than one core together.
    const auto cpuPercent = 100.0 * (cpuSecondsOfTree (helper) - cpuBefore) / wallSeconds;
    const auto& calls = pusher->callMilliseconds;

    std::printf ("%-40s %4zu ticks, plug-in cost per tick median %.3f ms, max %.3f ms; "
                 "helper with WebKit processes %.1f %% of one core\n",
                 what, calls.size(), median (calls),
                 calls.empty() ? 0.0 : *std::max_element (calls.begin(), calls.end()), cpuPercent);

    onMessageThread (
        [&]
        {
            pusher.reset();
            return 0;
        });
}

void benchmarkPushAndNativeCalls()
{
    double unused = 0.0;
    auto window = openLoadedPage (unused);
    // The helper is found by name among this process's children, and the first match is the one
    // measured.
    const auto helper = childrenNamed (getpid(), "LevrinWebHelper").front();
    auto& browser = *window->browser;

    // The phases run in order: idle baseline, then pushes the page ignores because its typeof
    // guard finds no updateMeters, then pushes after updateMeters is defined and redraws a number.
    measurePushPhase (browser, helper, "idle page (baseline):", false);
    measurePushPhase (browser, helper, "push, page without updateMeters:", true);
    onMessageThread (
        [&]
        {
            browser.evaluateJavascript ("window.updateMeters = (levels) => "
                                        "{ document.body.textContent = levels.inputPeakL.toFixed (3); };");
            return 0;
        });
    measurePushPhase (browser, helper, "push, page redraws a number:", true);

    onMessageThread (
        [&]
        {
            // The page awaits each ping before sending the next, so calls never overlap, then
            // reports the mean, for example 600 ms over 200 calls gives 3 ms.
            browser.evaluateJavascript (
                "(async () => { const { getNativeFunction } = await import ('./js/juce/index.js');"
                " const ping = getNativeFunction ('ping'); const started = performance.now();"
                " for (let call = 0; call < " +
                juce::String (kNativeCalls) +
                "; ++call) await ping();"
                " getNativeFunction ('report') ('roundTripMs', (performance.now() - started) / " +
                juce::String (kNativeCalls) + "); }) ()");
            return 0;
        });
    // The report comes back through the window's native report function, and this waits up to 60 s
    // for it.
    waitUntil ([&] { return window->hasReport ("roundTripMs"); }, 60s);
    const auto roundTrip = onMessageThread ([&] { return (double) window->reports["roundTripMs"]; });
    std::printf ("native call round trip seen from the page: mean %.3f ms over %d sequential calls\n",
                 roundTrip, kNativeCalls);

    onMessageThread (
        [&]
        {
            window.reset();
            return 0;
        });
}
} // namespace
} // namespace levrin::web::test

// Page load is measured first, so its runs see no prior view except within its own loop; both
// benchmarks run inside the message loop started here.
int main()
{
    return levrin::web::test::runWithMessageLoop (
        []
        {
            levrin::web::test::benchmarkPageLoad();
            levrin::web::test::benchmarkPushAndNativeCalls();
            return 0;
        });
}
