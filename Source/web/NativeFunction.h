#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace levrin::web
{
/** Delivers a native function's result to the page, where the caller's promise resolves
    with it. Call it once; it may be kept and called later, from any thread. */
using NativeFunctionCompletion = std::function<void (juce::var result)>;

/** A function the page can call by name. The arguments are the page's values as parsed
    from JSON, never evaluated. Runs on the message thread. */
using NativeFunction =
    std::function<void (const juce::Array<juce::var>& arguments, NativeFunctionCompletion)>;
} // namespace levrin::web
