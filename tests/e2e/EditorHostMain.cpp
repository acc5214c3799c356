// The project's host with a display: loads a Levrin bundle through the VST3 interface, plays a
// pink-noise programme through it in real time and opens, closes and drives its editor on
// command, as a user's host does; on command it loads and removes more instances, each playing
// the programme, as on the tracks of a session. Commands arrive one per line on standard input;
// each answer is one line "@host " followed by JSON on standard output, where WebKit may write
// too.
//
// Commands (to instance 0, or to instance <index> after "on <index>"):
//   open | close                      the editor's window; open answers its place on the screen
//   hide | show                       the open editor's window, without telling the plug-in
//   get <name> | set <value> <name>   a parameter by name, set with a normalised value
//   gestures                          the change gestures since the last call, by parameter
//   save <file> | reload <file>       the host's state of the instance; a fresh instance from it
//   destroy                           removes the instance, its editor with it
// and to the host itself:
//   load                              one more instance; answers its index
//   setenv <name> <value>             environment that programs started from now on inherit
//   clearenv                          empties the host's environment
//   runloop                           what the run loop table holds, with run loops per editor
//
// The host hands every editor the one run loop they share, as the framework's hosting does;
// with LEVRIN_EDITOR_RUN_LOOPS=per-editor in its environment it hands each editor a run loop
// object of its own, all forwarding to one table keyed by handler, as other hosts do, where
// unregistering a handler drops all it registered; with per-editor-one-per-call the same, where
// unregistering drops the handler's first registration per call, as the VST3 SDK's example host
// does. A registration left once the last editor has gone ends the host with exit status 1.

#include "EditorHost.h"
#include "HostCommandReader.h"
#include "HostXErrorHandler.h"
#include "PinkNoiseProgramme.h"
#include "RunLoopTable.h"

#include <iostream>
#include <map>
#include <optional>

namespace
{
constexpr double kProgrammeSampleRate = 48000.0;
constexpr double kProgrammeSeconds = 10.0;
constexpr double kProgrammeLufs = -30.0;

void answer (const juce::var& reply)
{
    std::cout << "@host " << juce::JSON::toString (reply, true) << std::endl;
}
} // namespace

int main (int argc, char** argv)
{
    const auto runLoops = juce::SystemStats::getEnvironmentVariable ("LEVRIN_EDITOR_RUN_LOOPS", "shared");
    const std::map<juce::String, RunLoopTable::Unregistering> tableRunLoops{
        { "per-editor", RunLoopTable::Unregistering::everyRegistration },
        { "per-editor-one-per-call", RunLoopTable::Unregistering::firstRegistration }
    };

    if (argc != 2 || (runLoops != "shared" && tableRunLoops.count (runLoops) == 0))
    {
        std::cerr << "usage: [LEVRIN_EDITOR_RUN_LOOPS=shared|per-editor|per-editor-one-per-call] "
                     "LevrinEditorHost <path to Levrin.vst3>"
                  << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    HostXErrorHandler::install();

    // Outlives the host, whose editors' run loops forward to it.
    std::optional<RunLoopTable> runLoopTable;
    if (runLoops != "shared")
        runLoopTable.emplace (tableRunLoops.at (runLoops));

    try
    {
        EditorHost host (
            juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]),
            PinkNoiseProgramme::generate (kProgrammeSampleRate, kProgrammeSeconds, kProgrammeLufs),
            runLoopTable.has_value() ? &*runLoopTable : nullptr);
        HostCommandReader commands (
            [&host] (const juce::String& line)
            { answer (host.run (juce::StringArray::fromTokens (line.trim(), " ", ""))); });

        answer (juce::JSON::parse (R"({ "ready": true })"));
        juce::MessageManager::getInstance()->runDispatchLoop();
    }
    catch (const std::exception& error)
    {
        std::cerr << "LevrinEditorHost: " << error.what() << std::endl;
        return 1;
    }

    // The table has told of any registration left after the last editor when it went.
    return runLoopTable.has_value() && runLoopTable->getHoldings().abandoned > 0 ? 1 : 0;
}
