#pragma once

#include <juce_core/juce_core.h>

namespace levrin::web::test
{
/** Keeps the framework's log lines that start with a prefix, while it exists. */
class LogLines : public juce::Logger
{
public:
    explicit LogLines (juce::String prefixToKeep)
        : prefix (std::move (prefixToKeep))
    {
        juce::Logger::setCurrentLogger (this);
    }

    ~LogLines() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        if (message.startsWith (prefix))
            lines.add (message);
    }

    const juce::String prefix;
    juce::StringArray lines;
};
} // namespace levrin::web::test
