#pragma once

#include <juce_core/juce_core.h>

namespace levrin::web
{
/** The outcome of a script run by WebBrowserComponent::evaluateJavascript: the script's
    value as parsed from JSON (undefined arrives as a void var), or the engine's error. */
class EvaluationResult
{
public:
    static EvaluationResult success (juce::var value)
    {
        return EvaluationResult (std::move (value), {}, true);
    }
    static EvaluationResult failure (juce::String message)
    {
        return EvaluationResult ({}, std::move (message), false);
    }

    /** The value, or nullptr when the script failed. */
    const juce::var* getResult() const noexcept { return succeeded ? &value : nullptr; }

    /** The error message, or nullptr when the script ran. */
    const juce::String* getError() const noexcept { return succeeded ? nullptr : &error; }

private:
    EvaluationResult (juce::var valueIn, juce::String errorIn, bool didSucceed)
        : value (std::move (valueIn))
        , error (std::move (errorIn))
        , succeeded (didSucceed)
    {
    }

    juce::var value;
    juce::String error;
    bool succeeded;
};
} // namespace levrin::web
