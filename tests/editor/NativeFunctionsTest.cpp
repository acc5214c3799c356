// The page's three native functions: the values they resolve with and the
// language rules (exact, case-sensitive codes; anything else is English).

#include "editor/NativeFunctions.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

TEST (NativeFunctions, ToggleLearnFlipsAndReportsTheFlag)
{
    LevrinAudioProcessor processor;

    // A fresh processor starts with learning off, so the first toggle reports the new value true.
    EXPECT_TRUE ((bool) NativeFunctions::toggleLearn (processor));
    EXPECT_TRUE (processor.learnActive.load());
    EXPECT_FALSE ((bool) NativeFunctions::toggleLearn (processor));
    EXPECT_FALSE (processor.learnActive.load());
    // The flag comes back as a boolean var, not a number.
    EXPECT_TRUE (NativeFunctions::toggleLearn (processor).isBool());
}

TEST (NativeFunctions, SetUiLanguageStoresOnlyExactCodes)
{
    struct Case
    {
        const char* what;
        juce::Array<juce::var> arguments;
        int storedIndex;
        const char* resolvesWith;
    };

    // Indices: 0 English, 1 French, 2 Chinese. Every case starts at 2, so a rejected code shows as
    // a reset to 0 and an empty argument list as leaving 2.
    const Case cases[] = {
        { "French", { "fr" }, 1, "fr" },
        { "Chinese", { "zh-Hans" }, 2, "zh-Hans" },
        { "English", { "en" }, 0, "en" },
        { "capitals", { "FR" }, 0, "en" },
        { "trailing blank", { "fr " }, 0, "en" },
        { "lower-case script", { "zh-hans" }, 0, "en" },
        { "unknown", { "de" }, 0, "en" },
        { "a number", { 1 }, 0, "en" },
        { "null", { juce::var() }, 0, "en" },
        { "only the first argument counts", { "fr", "zh-Hans" }, 1, "fr" },
        { "no argument keeps the language", {}, 2, "zh-Hans" },
    };

    for (const auto& c : cases)
    {
        LevrinAudioProcessor processor;
        processor.uiLanguageIndex = 2;

        const auto result = NativeFunctions::setUiLanguage (processor, c.arguments);

        EXPECT_EQ (processor.uiLanguageIndex.load(), c.storedIndex) << c.what;
        EXPECT_TRUE (result.isString()) << c.what;
        EXPECT_EQ (result.toString(), c.resolvesWith) << c.what;
        // getUiLanguage must agree with what setUiLanguage resolved with.
        EXPECT_EQ (NativeFunctions::getUiLanguage (processor).toString(), c.resolvesWith) << c.what;
    }
}

TEST (NativeFunctions, GetUiLanguageOfAnyIndex)
{
    LevrinAudioProcessor processor;
    // Index 7, outside the known languages, reads as English.
    for (const auto& [index, code] : { std::pair{ 0, "en" }, { 1, "fr" }, { 2, "zh-Hans" }, { 7, "en" } })
    {
        processor.uiLanguageIndex = index;
        EXPECT_EQ (NativeFunctions::getUiLanguage (processor).toString(), code);
    }
}
