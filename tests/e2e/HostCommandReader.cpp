#include "HostCommandReader.h"

#include <iostream>
#include <string>

HostCommandReader::HostCommandReader (LineHandler handleOnMessageThread)
    : juce::Thread ("Levrin host commands")
    , handleLine (std::move (handleOnMessageThread))
{
    startThread();
}

HostCommandReader::~HostCommandReader()
{
    // The loop ends at the end of input, which is also what ends the process.
    stopThread (1000);
}

void HostCommandReader::run()
{
    std::string line;

    while (! threadShouldExit() && std::getline (std::cin, line))
        juce::MessageManager::callAsync ([this, text = juce::String (line)] { handleLine (text); });

    juce::MessageManager::callAsync ([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
}
