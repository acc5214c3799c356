// The project's host with a display: loads a Levrin bundle through the VST3 interface, plays a
// pink-noise programme through it in real time and opens, closes and drives its editor on
// command, as a user's host does. Commands arrive one per line on standard input; each answer
// is one line "@host " followed by JSON on standard output, where WebKit may write too.

#include "EditorHost.h"
#include "HostCommandReader.h"
#include "PinkNoiseProgramme.h"

#include <iostream>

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
    if (argc != 2)
    {
        std::cerr << "usage: LevrinEditorHost <path to Levrin.vst3>" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;

    try
    {
        EditorHost host (
            juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]),
            PinkNoiseProgramme::generate (kProgrammeSampleRate, kProgrammeSeconds, kProgrammeLufs));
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

    return 0;
}
