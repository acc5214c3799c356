#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>

namespace levrin::web::test
{
/** The X client that keeps resizing every embedded window on the display
    (LevrinEmbeddedWindowResizer), running beside the test for as long as this exists. */
class EmbeddedWindowResizerProcess
{
public:
    EmbeddedWindowResizerProcess()
    {
        if (process.start (LEVRIN_EMBEDDED_WINDOW_RESIZER, juce::ChildProcess::wantStdOut))
            reader = std::thread ([this] { countRounds(); });
    }

    ~EmbeddedWindowResizerProcess()
    {
        process.kill();

        if (reader.joinable())
            reader.join();
    }

    bool isRunning() const { return reader.joinable() && process.isRunning(); }

    /** The rounds over the display's embedded windows finished so far. Any thread. */
    long long roundsDone() const { return rounds.load(); }

private:
    void countRounds()
    {
        juce::String line;
        char character = 0;

        while (process.readProcessOutput (&character, 1) == 1)
        {
            if (character != '\n')
            {
                line += character;
                continue;
            }

            rounds = line.fromFirstOccurrenceOf ("round ", false, false).getLargeIntValue();
            line.clear();
        }
    }

    juce::ChildProcess process;
    std::thread reader;
    std::atomic<long long> rounds{ 0 };
};
} // namespace levrin::web::test
