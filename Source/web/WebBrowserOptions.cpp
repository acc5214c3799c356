/*
 * Builds WebBrowserOptions as a chain of copies: each with method copies the options, changes one
 * field and returns the copy, leaving the object it was called on untouched. Native functions,
 * event listeners, initialisation values and lifetime listeners are appended rather than replaced,
 * so a chain keeps registration order and also keeps duplicates.
 */
#include "WebBrowserOptions.h"

namespace levrin::web
{
WebBrowserOptions WebBrowserOptions::withNativeIntegrationEnabled (bool enabled) const
{
    auto copy = *this;
    copy.nativeIntegrationEnabled = enabled;
    return copy;
}

WebBrowserOptions WebBrowserOptions::withKeepPageLoadedWhenBrowserIsHidden() const
{
    auto copy = *this;
    copy.keepPageLoadedWhenHidden = true;
    return copy;
}

WebBrowserOptions WebBrowserOptions::withResourceProvider (ResourceProvider provider) const
{
    auto copy = *this;
    copy.resourceProvider = std::move (provider);
    return copy;
}

WebBrowserOptions WebBrowserOptions::withUserDataFolder (const juce::File& folder) const
{
    auto copy = *this;
    copy.userDataFolder = folder;
    return copy;
}

WebBrowserOptions WebBrowserOptions::withNativeFunction (const juce::Identifier& name,
                                                         NativeFunction function) const
{
    auto copy = *this;
    copy.nativeFunctions.emplace_back (name, std::move (function));
    return copy;
}

WebBrowserOptions WebBrowserOptions::withEventListener (const juce::Identifier& eventId,
                                                        EventListener listener) const
{
    auto copy = *this;
    copy.eventListeners.emplace_back (eventId, std::move (listener));
    return copy;
}

WebBrowserOptions WebBrowserOptions::withInitialisationData (const juce::String& key,
                                                             const juce::var& value) const
{
    auto copy = *this;
    // An existing key gets one more value; for example, calling with "a" and 1, then with "a" and
    // 2, gives a list [1, 2] under "a".
    auto entry = std::find_if (copy.initialisationData.begin(), copy.initialisationData.end(),
                               [&key] (const auto& existing) { return existing.first == key; });

    // A new key is inserted at the end, so keys keep the order of their first use.
    if (entry == copy.initialisationData.end())
        entry = copy.initialisationData.insert (entry, { key, {} });

    entry->second.add (value);
    return copy;
}

WebBrowserOptions WebBrowserOptions::withWebViewLifetimeListener (WebViewLifetimeListener* listener) const
{
    auto copy = *this;
    // Only the pointer is kept; WebBrowserComponent calls these listeners from its constructor and
    // destructor.
    copy.lifetimeListeners.push_back (listener);
    return copy;
}

WebBrowserOptions WebBrowserOptions::withOptionsFrom (OptionsBuilder<WebBrowserOptions>& builder) const
{
    // The builder receives this copy and returns the options it makes from it.
    return builder.buildOptions (*this);
}
} // namespace levrin::web
