#pragma once

#include "NativeFunction.h"
#include "OptionsBuilder.h"
#include "Resource.h"
#include "WebViewLifetimeListener.h"

#include <optional>
#include <utility>
#include <vector>

namespace levrin::web
{
/** How a WebBrowserComponent is set up. Each `with` call returns a modified copy, so the
    options are built as one chain. */
class WebBrowserOptions
{
public:
    using ResourceProvider = std::function<std::optional<Resource> (const juce::String& path)>;
    using EventListener = std::function<void (const juce::var& payload)>;

    /** Turns on the page bridge: relay events, native functions and the initialisation
        data that the page's bridge library reads. */
    [[nodiscard]] WebBrowserOptions withNativeIntegrationEnabled (bool enabled = true) const;

    /** Accepted for the shape of the API: this view always keeps its page loaded. */
    [[nodiscard]] WebBrowserOptions withKeepPageLoadedWhenBrowserIsHidden() const;

    /** Serves every request to getResourceProviderRoot(). The provider gets everything of the
        URL after the origin, query string included, and is called on the message thread;
        an empty answer makes the request fail. */
    [[nodiscard]] WebBrowserOptions withResourceProvider (ResourceProvider provider) const;

    /** The folder where the engine keeps the browser's data; without one nothing is kept. */
    [[nodiscard]] WebBrowserOptions withUserDataFolder (const juce::File& folder) const;

    [[nodiscard]] WebBrowserOptions withNativeFunction (const juce::Identifier& name,
                                                        NativeFunction function) const;
    [[nodiscard]] WebBrowserOptions withEventListener (const juce::Identifier& eventId,
                                                       EventListener listener) const;

    /** Appends a value to the list that the page finds under
        `window.__JUCE__.initialisationData[key]`. */
    [[nodiscard]] WebBrowserOptions withInitialisationData (const juce::String& key,
                                                            const juce::var& value) const;

    [[nodiscard]] WebBrowserOptions withWebViewLifetimeListener (WebViewLifetimeListener* listener) const;
    [[nodiscard]] WebBrowserOptions withOptionsFrom (OptionsBuilder<WebBrowserOptions>& builder) const;

    //==============================================================================
    bool isNativeIntegrationEnabled() const noexcept { return nativeIntegrationEnabled; }
    bool keepsPageLoadedWhenBrowserIsHidden() const noexcept { return keepPageLoadedWhenHidden; }
    const ResourceProvider& getResourceProvider() const noexcept { return resourceProvider; }
    const juce::File& getUserDataFolder() const noexcept { return userDataFolder; }
    const auto& getNativeFunctions() const noexcept { return nativeFunctions; }
    const auto& getEventListeners() const noexcept { return eventListeners; }
    const auto& getInitialisationData() const noexcept { return initialisationData; }
    const auto& getLifetimeListeners() const noexcept { return lifetimeListeners; }

private:
    bool nativeIntegrationEnabled = false;
    bool keepPageLoadedWhenHidden = false;
    ResourceProvider resourceProvider;
    juce::File userDataFolder;
    std::vector<std::pair<juce::Identifier, NativeFunction>> nativeFunctions;
    std::vector<std::pair<juce::Identifier, EventListener>> eventListeners;
    std::vector<std::pair<juce::String, juce::Array<juce::var>>> initialisationData;
    std::vector<WebViewLifetimeListener*> lifetimeListeners;
};
} // namespace levrin::web
