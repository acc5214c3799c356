// The page's resource table: exact paths, stored bytes copied whole, the MIME
// types, and one log line for every miss.

#include "BinaryData.h"
#include "PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
/** Collects what the framework's logger receives while it lives. */
class CapturingLogger final : public juce::Logger
{
public:
    // Installs itself as the current logger for its lifetime and clears it on destruction.
    CapturingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

// Copies the bytes into a vector so whole resources compare by value.
std::vector<std::byte> bytesOf (const char* data, int size)
{
    const auto* begin = reinterpret_cast<const std::byte*> (data);
    return { begin, begin + size };
}
} // namespace

TEST (ResourceTable, EveryPathServesItsStoredFileWithItsMimeType)
{
    struct Row
    {
        const char* path;
        const char* data;
        int size;
        const char* mimeType;
    };

    // Both "/" and "/index.html" serve the same stored page.
    const Row rows[] = {
        { "/", BinaryData::index_html, BinaryData::index_htmlSize, "text/html" },
        { "/index.html", BinaryData::index_html, BinaryData::index_htmlSize, "text/html" },
        { "/js/app.js", BinaryData::app_js, BinaryData::app_jsSize, "application/javascript" },
        { "/js/i18n.js", BinaryData::i18n_js, BinaryData::i18n_jsSize, "application/javascript" },
        { "/js/juce/index.js", BinaryData::index_js, 17959, "application/javascript" },
        { "/js/juce/check_native_interop.js", BinaryData::check_native_interop_js, 4374,
          "application/javascript" },
        { "/images/paper1.jpg", BinaryData::paper1_jpg, BinaryData::paper1_jpgSize, "image/jpeg" },
        { "/images/shell_decoration.png", BinaryData::shell_decoration_png,
          BinaryData::shell_decoration_pngSize, "image/png" },
    };

    // One logger across every hit, so any line logged for any of them fails the check.
    CapturingLogger log;

    for (const auto& row : rows)
    {
        const auto resource = LevrinAudioProcessorEditor::getResource (row.path);
        ASSERT_TRUE (resource.has_value()) << row.path;
        EXPECT_EQ (resource->mimeType, row.mimeType) << row.path;
        EXPECT_EQ (resource->data, bytesOf (row.data, row.size)) << row.path;
    }

    EXPECT_TRUE (log.lines.isEmpty()) << "nothing is logged on a hit";
}

TEST (ResourceTable, NearMissesFailAndLogThePathAsReceived)
{
    // Case changes, a query string, a wrong folder, a trailing slash, an empty path and
    // percent-encoding: none is normalised, each must miss.
    for (const auto* path : { "/Index.html", "/JS/app.js", "/images/Paper1.jpg", "/index.html?x=1",
                              "/js/index.js", "/js/", "", "/index.html/", "%2Findex.html" })
    {
        // A fresh logger per path, so exactly one line must come from each miss.
        CapturingLogger log;
        EXPECT_FALSE (LevrinAudioProcessorEditor::getResource (path).has_value()) << path;
        ASSERT_EQ (log.lines.size(), 1) << path;
        // The line carries the path exactly as it was passed.
        EXPECT_EQ (log.lines[0], juce::String ("Levrin: Resource not found: ") + path);
    }
}

TEST (ResourceTable, EachAnswerIsAnIndependentCopy)
{
    auto first = LevrinAudioProcessorEditor::getResource ("/js/app.js");
    ASSERT_TRUE (first.has_value());
    // Changing the first answer must not reach the stored bytes or later answers.
    first->data[0] = std::byte{ 0x00 };

    const auto second = LevrinAudioProcessorEditor::getResource ("/js/app.js");
    EXPECT_EQ (second->data, bytesOf (BinaryData::app_js, BinaryData::app_jsSize));
    EXPECT_NE (first->data, second->data);
    // A zero size gives empty data.
    EXPECT_TRUE (LevrinAudioProcessorEditor::makeResourceData (BinaryData::app_js, 0).empty());
}
