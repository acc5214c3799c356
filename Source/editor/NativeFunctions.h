#pragma once

#include <juce_core/juce_core.h>

class LevrinAudioProcessor;

/** What the page's three native functions do to the processor; each returns
    the value the page's promise resolves with. Message thread. */
namespace NativeFunctions
{
/** Flips learnActive; returns its new value. Arguments are ignored. */
juce::var toggleLearn (LevrinAudioProcessor&);

/** The code of the interface language: "en", "fr" or "zh-Hans". */
juce::var getUiLanguage (const LevrinAudioProcessor&);

/** Stores the language named by the first argument's text (an unknown code,
    or any non-string value, selects English); returns the code now in force. */
juce::var setUiLanguage (LevrinAudioProcessor&, const juce::Array<juce::var>& arguments);
} // namespace NativeFunctions
