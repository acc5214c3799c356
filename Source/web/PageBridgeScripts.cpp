/*
 * Builds JavaScript text for the page. documentStartScript() defines window.__JUCE__ with a
 * postMessage that forwards to WebKit's __JUCE__ message handler, appends the bridge's own start
 * script, and then assigns one JSON array per initialisation key. emitByBackend() builds a call
 * that hands the page an event id and a payload as JSON text, each escaped for the quote that
 * encloses it.
 */
#include "PageBridgeScripts.h"

namespace levrin::web
{
namespace
{
// The keys the bridge library reads, in the order they are written.
const char* const kInitialisationKeys[] = { "__juce__platform",   "__juce__functions",
                                            "__juce__sliders",    "__juce__toggles",
                                            "__juce__comboBoxes", "__juce__registeredGlobalEventIds" };

juce::String asJson (const juce::var& value)
{
    // Single-line JSON keeps one statement per line and cannot break the single-quoted literal in
    // emitByBackend.
    return juce::JSON::toString (value, true);
}
} // namespace

juce::String PageBridgeScripts::documentStartScript (const WebBrowserOptions& options,
                                                     const juce::String& bridgeStartScript)
{
    // Without native integration, the page gets no start script at all.
    if (! options.isNativeIntegrationEnabled())
        return {};

    juce::String script;
    script << "window.__JUCE__ = { postMessage: function (object) "
              "{ window.webkit.messageHandlers.__JUCE__.postMessage (object); } };\n"
           << bridgeStartScript << "\n";

    // The fixed keys come first, then the options' own keys in their order, each once; a user key
    // such as "__juce__sliders" is not repeated, and its values are merged by
    // initialisationValues.
    juce::StringArray keys (kInitialisationKeys, (int) std::size (kInitialisationKeys));

    for (const auto& [key, values] : options.getInitialisationData())
        keys.addIfNotAlreadyThere (key);

    // Every key is assigned an array, empty when nothing supplies values.
    for (const auto& key : keys)
        script << "window.__JUCE__.initialisationData." << key << " = "
               << asJson (initialisationValues (options, key)) << ";\n";

    return script;
}

juce::String PageBridgeScripts::emitByBackend (const juce::Identifier& eventId, const juce::var& payload)
{
    // For example, payload {"a":"it's"} becomes '{"a":"it\'s"}', so the page receives the payload
    // as a JSON string to parse.
    return "window.__JUCE__.backend.emitByBackend (\"" + escapeForStringLiteral (eventId.toString(), '"') +
           "\", '" + escapeForStringLiteral (asJson (payload), '\'') + "');";
}

juce::Array<juce::var> PageBridgeScripts::initialisationValues (const WebBrowserOptions& options,
                                                                const juce::String& key)
{
    juce::Array<juce::var> values;

    // Built-in values come first, and option data under the same key is appended after them.
    if (key == "__juce__platform")
        values.add ("linux");
    else if (key == "__juce__functions")
        for (const auto& [name, function] : options.getNativeFunctions())
            values.add (name.toString());
    else if (key == "__juce__registeredGlobalEventIds")
        for (const auto& [eventId, listener] : options.getEventListeners())
            values.add (eventId.toString());

    for (const auto& [dataKey, dataValues] : options.getInitialisationData())
        if (dataKey == key)
            values.addArray (dataValues);

    return values;
}

juce::String PageBridgeScripts::escapeForStringLiteral (const juce::String& text, juce::juce_wchar quote)
{
    juce::String escaped;
    escaped.preallocateBytes (text.getNumBytesAsUTF8() + 16);

    for (auto character : text)
    {
        // Backslashes and the chosen quote each get a backslash: with quote '"', a\b"c becomes
        // a\\b\"c.
        if (character == '\\' || character == quote)
            escaped << '\\';

        escaped << juce::String::charToString (character);
    }

    return escaped;
}
} // namespace levrin::web
