#include "NativeFunctions.h"

#include "PluginProcessor.h"
#include "state/UiLanguage.h"

namespace NativeFunctions
{
juce::var toggleLearn (LevrinAudioProcessor& processor)
{
    return processor.toggleLearn();
}

juce::var getUiLanguage (const LevrinAudioProcessor& processor)
{
    return languageCodeFromIndex (processor.uiLanguageIndex.load (std::memory_order_relaxed));
}

juce::var setUiLanguage (LevrinAudioProcessor& processor, const juce::Array<juce::var>& arguments)
{
    if (! arguments.isEmpty())
        processor.uiLanguageIndex.store (languageIndexFromCode (arguments.getReference (0).toString()),
                                         std::memory_order_relaxed);

    // Read back, so the page learns the code in force even if a restore landed in between.
    return getUiLanguage (processor);
}
} // namespace NativeFunctions
