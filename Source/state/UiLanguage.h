#pragma once

#include <juce_core/juce_core.h>

/** The page's language codes and the index the processor stores:
    0 "en", 1 "fr", 2 "zh-Hans". Codes compare exactly, with case. */
int languageIndexFromCode (const juce::String& code);

/** 1 gives "fr", 2 gives "zh-Hans", every other index "en". */
const char* languageCodeFromIndex (int index) noexcept;
