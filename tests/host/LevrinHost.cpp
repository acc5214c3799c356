// A headless VST3 host for Levrin: loads a bundle through the VST3 interface as a
// user's host does, with no display.

#include "DemoCommand.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
void printUsage()
{
    std::cerr << "usage: LevrinHost demo <path to Levrin.vst3>" << std::endl;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;

    if (argc == 3 && juce::String (argv[1]) == "demo")
        return DemoCommand::run (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    printUsage();
    return 2;
}
