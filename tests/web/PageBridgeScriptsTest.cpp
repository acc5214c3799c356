// The script texts the plug-in sends to the page's bridge: the event call carries its JSON
// inside a single-quoted literal, so backslashes and single quotes must be escaped there
// (or the page would parse different JSON, or none); the document-start script must give
// the bridge library its object, then its start-up code, then the initialisation data.
#include "web/PageBridgeScripts.h"

#include <gtest/gtest.h>

namespace levrin::web
{
namespace
{
// Builds a var around a new DynamicObject, setting the properties in the order given; the expected
// JSON below lists them in that same order, so the order here matters. The released pointer is
// held by the returned var, which counts references to it.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto result = std::make_unique<juce::DynamicObject>();
    for (const auto& [name, value] : properties)
        result->setProperty (name, value);
    return result.release();
}

// One row of the table: a label for a failing row, the payload to send and the exact script
// expected for it.
struct EmitCase
{
    const char* what;
    juce::var payload;
    const char* expectedScript;
};
} // namespace

TEST (PageBridgeScripts, EmitByBackendEscapesTheJsonForItsStringLiteral)
{
    // The escaping is traced in the rows. For it's, the JSON holds a lone single quote, which
    // becomes \' inside the literal. For a\b"c, JSON gives "a\\b\"c", and each backslash in that
    // is doubled again for the literal, giving a\\\\b\\"c. A void var becomes JSON null.
    const EmitCase cases[] = {
        { "plain object", object ({ { "eventType", "valueChanged" }, { "value", 0.5 } }),
          R"(window.__JUCE__.backend.emitByBackend ("__juce__slidergain", '{"eventType": "valueChanged", "value": 0.5}');)" },
        { "single quote", object ({ { "result", "it's" } }),
          R"(window.__JUCE__.backend.emitByBackend ("__juce__slidergain", '{"result": "it\'s"}');)" },
        { "backslash and double quote, already escaped once by JSON", object ({ { "result", "a\\b\"c" } }),
          R"(window.__JUCE__.backend.emitByBackend ("__juce__slidergain", '{"result": "a\\\\b\\"c"}');)" },
        { "no payload", juce::var(),
          R"(window.__JUCE__.backend.emitByBackend ("__juce__slidergain", 'null');)" },
    };

    for (const auto& testCase : cases)
    {
        // Puts the row's label on any failure inside this iteration, so the failing row can be
        // told apart.
        SCOPED_TRACE (testCase.what);
        EXPECT_EQ (PageBridgeScripts::emitByBackend ("__juce__slidergain", testCase.payload),
                   juce::String (testCase.expectedScript));
    }
}

TEST (PageBridgeScripts, EmitByBackendEscapesTheEventId)
{
    EXPECT_EQ (PageBridgeScripts::emitByBackend ("odd\"id\\", juce::var()),
               juce::String (R"(window.__JUCE__.backend.emitByBackend ("odd\"id\\", 'null');)"));
}

TEST (PageBridgeScripts, DocumentStartScriptDefinesTheBridgeThenItsData)
{
    // Two values added under one key must end up in one array, in the order they were added.
    const auto options = WebBrowserOptions()
                             .withNativeIntegrationEnabled()
                             .withNativeFunction ("toggleLearn", nullptr)
                             .withNativeFunction ("getUiLanguage", nullptr)
                             .withInitialisationData ("__juce__sliders", "gain_offset")
                             .withInitialisationData ("__juce__sliders", "trim")
                             .withInitialisationData ("__juce__toggles", "mono_sum")
                             .withInitialisationData ("__juce__comboBoxes", "ms_mode");

    const auto script = PageBridgeScripts::documentStartScript (options, "/* bridge start-up */");
    // Each line is one statement. The platform and function lists come before the values added
    // through withInitialisationData, and the global event id list comes last, still empty.
    const juce::StringArray expectedInOrder{
        "window.__JUCE__ = { postMessage: function (object) { "
        "window.webkit.messageHandlers.__JUCE__.postMessage (object); } };",
        "/* bridge start-up */",
        R"(window.__JUCE__.initialisationData.__juce__platform = ["linux"];)",
        R"(window.__JUCE__.initialisationData.__juce__functions = ["toggleLearn", "getUiLanguage"];)",
        R"(window.__JUCE__.initialisationData.__juce__sliders = ["gain_offset", "trim"];)",
        R"(window.__JUCE__.initialisationData.__juce__toggles = ["mono_sum"];)",
        R"(window.__JUCE__.initialisationData.__juce__comboBoxes = ["ms_mode"];)",
        R"(window.__JUCE__.initialisationData.__juce__registeredGlobalEventIds = [];)",
    };

    // Trailing whitespace is trimmed first, so a final newline adds no empty line to the
    // comparison.
    EXPECT_EQ (juce::StringArray::fromLines (script.trimEnd()), expectedInOrder);
}

// A default options object has native integration off, and the result is an empty string rather
// than a script without a bridge.
TEST (PageBridgeScripts, NoDocumentStartScriptWithoutNativeIntegration)
{
    EXPECT_TRUE (PageBridgeScripts::documentStartScript (WebBrowserOptions(), "/* bridge */").isEmpty());
}
} // namespace levrin::web
