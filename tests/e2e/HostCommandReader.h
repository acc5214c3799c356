#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** Reads command lines from standard input on its own thread and hands each one to the
    message thread; the end of input stops the message loop. */
class HostCommandReader : private juce::Thread
{
public:
    using LineHandler = std::function<void (const juce::String& line)>;

    explicit HostCommandReader (LineHandler handleOnMessageThread);
    ~HostCommandReader() override;

private:
    void run() override;

    LineHandler handleLine;
};
