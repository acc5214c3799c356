/*
 * Maps language codes to stored indices and back; an unknown code gives 0 and an unknown index
 * "en", so both directions agree.
 */
#include "UiLanguage.h"

int languageIndexFromCode (const juce::String& code)
{
    if (code == "fr")
        return 1;

    if (code == "zh-Hans")
        return 2;

    return 0;
}

const char* languageCodeFromIndex (int index) noexcept
{
    switch (index)
    {
        case 1:
            return "fr";
        case 2:
            return "zh-Hans";
        default:
            return "en";
    }
}
