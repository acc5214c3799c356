#pragma once

#include "WebBrowserOptions.h"

namespace levrin::web
{
/** The script texts through which the plug-in talks to the page's bridge library. */
class PageBridgeScripts
{
public:
    /** What the view runs at document start, before any page script: the object through which
        the page posts messages, the bridge's own start-up script (check_native_interop.js),
        then the initialisation data. Empty when native integration is off. */
    static juce::String documentStartScript (const WebBrowserOptions& options,
                                             const juce::String& bridgeStartScript);

    /** A call of the page bridge's emitByBackend that hands payload to the page's listeners of
        eventId. The payload travels as JSON text inside a script string literal. */
    static juce::String emitByBackend (const juce::Identifier& eventId, const juce::var& payload);

private:
    static juce::Array<juce::var> initialisationValues (const WebBrowserOptions& options,
                                                        const juce::String& key);
    static juce::String escapeForStringLiteral (const juce::String& text, juce::juce_wchar quote);
};
} // namespace levrin::web
