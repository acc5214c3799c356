// A host that drives the bundle through the SDK's interfaces alone, one load a process so that the
// framework inside the bundle starts afresh each time: it loads the bundle given and creates its editor,
// prints how long that took, closes the editor, then waits for every child it has to end and be collected,
// and prints those left.
//
// Output, one item a line: "loadMilliseconds <ms>", then "uncollected <name> <state>" per child,
// and "finished" last.

#include "ProcessTree.h"
#include "SdkHostedInstance.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockFrames = 512;

// Long enough for any child a load starts to end on a loaded machine; a child still running then
// is printed as left behind.
constexpr auto kChildrenEndTimeout = std::chrono::seconds (30);
constexpr auto kChildrenPollInterval = std::chrono::milliseconds (10);

/** The calling thread's time on a processor and waiting for one, from the scheduler's own count. */
std::chrono::nanoseconds scheduledTime()
{
    long long runningNanoseconds = 0, waitingToRunNanoseconds = 0;
    std::ifstream ("/proc/thread-self/schedstat") >> runningNanoseconds >> waitingToRunNanoseconds;
    return std::chrono::nanoseconds (runningNanoseconds + waitingToRunNanoseconds);
}

std::vector<levrin::web::test::ProcessInfo> childrenOfThisProcess()
{
    std::vector<levrin::web::test::ProcessInfo> children;

    for (const auto& process : levrin::web::test::allProcesses())
        if (process.parent == getpid())
            children.push_back (process);

    return children;
}

// A child that has ended still counts until the plug-in has collected it, which it does from a
// timer moments after the end.
void waitForChildrenToBeCollected()
{
    const auto deadline = std::chrono::steady_clock::now() + kChildrenEndTimeout;

    while (! childrenOfThisProcess().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (kChildrenPollInterval);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: LevrinPluginLoadProbe <bundle>\n";
        return 2;
    }

    const auto loadStart = std::chrono::steady_clock::now();
    const auto scheduledBeforeLoad = scheduledTime();
    SdkHostedInstance instance (argv[1], kSampleRate, kBlockFrames);
    auto* editorView = instance.createEditorView();
    const std::chrono::duration<double, std::milli> loadDuration =
        std::chrono::steady_clock::now() - loadStart;
    const std::chrono::duration<double, std::milli> blockedDuration =
        loadDuration - (scheduledTime() - scheduledBeforeLoad);
    std::cout << "loadMilliseconds " << loadDuration.count() << '\n';
    std::cout << "blockedMilliseconds " << blockedDuration.count() << '\n';

    // The editors' helper program is a child while an editor exists, and ends a few seconds
    // after the last one.
    editorView->release();
    waitForChildrenToBeCollected();

    for (const auto& child : childrenOfThisProcess())
        std::cout << "uncollected " << child.name << ' ' << child.state << '\n';

    std::cout << "finished\n";
    return 0;
}
