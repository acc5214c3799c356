// The saved state: its exact bytes, its round trip with the interface
// language, and every malformed blob leaving the state as it was.

#include "ProcessorFixture.h"
#include "state/UiLanguage.h"

namespace
{
juce::MemoryBlock save (LevrinAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Skips the 8-byte header and the trailing zero byte, leaving only the XML text, which is size - 9
// bytes.
juce::String savedText (LevrinAudioProcessor& processor)
{
    const auto block = save (processor);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

// Assembles four bytes with the lowest first, whatever the machine's byte order.
uint32_t readLittleEndian32 (const juce::MemoryBlock& block, size_t offset)
{
    const auto* bytes = static_cast<const uint8_t*> (block.getData()) + offset;
    return (uint32_t) bytes[0] | ((uint32_t) bytes[1] << 8) | ((uint32_t) bytes[2] << 16) |
           ((uint32_t) bytes[3] << 24);
}

// Builds a blob in the saved layout: magic, length field, UTF-8 text and a zero byte. A negative
// lengthField writes the text's byte count, and any other value is written as given. The int cast
// turns 0x80000000 into a negative length.
juce::MemoryBlock blobWithText (const juce::String& text, int64_t lengthField = -1)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) (lengthField >= 0 ? lengthField : (int64_t) text.getNumBytesAsUTF8()));
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}

// The expected start of a default save: the declaration, one space, then the root carrying the
// language code.
const char* kDefaultXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters uiLanguage=\"en\">";
} // namespace

TEST (State, SaveOfANewProcessorByteByByte)
{
    LevrinAudioProcessor processor;
    const auto blob = save (processor);

    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (readLittleEndian32 (blob, 0), 0x21324356u);
    EXPECT_EQ (juce::String (static_cast<const char*> (blob.getData()), 4), "VC2!");
    // The length field counts the text only: the total size minus 4 magic, 4 length and 1
    // terminator bytes.
    EXPECT_EQ (readLittleEndian32 (blob, 4), blob.getSize() - 9);
    EXPECT_EQ (static_cast<const char*> (blob.getData())[blob.getSize() - 1], 0);

    const juce::String text (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9);
    EXPECT_TRUE (text.startsWith (kDefaultXml)) << text;
    EXPECT_TRUE (text.endsWith ("</Parameters>"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n\t"));

    for (const auto* child :
         { "<PARAM id=\"gain_offset\" value=\"0.0\"/>", "<PARAM id=\"trim\" value=\"0.0\"/>",
           "<PARAM id=\"target_level\" value=\"-18.0\"/>", "<PARAM id=\"meter_mode\" value=\"2.0\"/>",
           "<PARAM id=\"ms_mode\" value=\"0.0\"/>", "<PARAM id=\"mono_sum\" value=\"0.0\"/>" })
        EXPECT_TRUE (text.contains (child)) << child << " in " << text;

    EXPECT_TRUE (text.substring ((int) strlen (kDefaultXml)).startsWith ("<PARAM"))
        << "children follow the root's start tag directly";
    EXPECT_EQ (text.upToFirstOccurrenceOf ("?>", true, false).length(), 38);

    // Saving twice gives identical blobs; a save never changes the live tree.
    EXPECT_EQ (save (processor), blob);
    // After saving, the live state tree still has no language property, so it appears only in what
    // is written.
    EXPECT_FALSE (processor.parameters.state.hasProperty ("uiLanguage"));
}

TEST (State, RoundTripRestoresParametersAndLanguage)
{
    LevrinAudioProcessor source;
    // The rig's processor is edited and saved, and source, still at its defaults, loads the blob.
    ProcessorRig rig;
    rig.setParameter ("gain_offset", 12.3f);
    rig.setParameter ("trim", -5.9f);
    rig.setParameter ("ms_mode", 2.0f);
    rig.setParameter ("phase_invert_r", 1.0f);
    rig.processor.uiLanguageIndex = 2;

    const auto blob = save (rig.processor);
    source.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_NEAR (source.parameters.getRawParameterValue ("gain_offset")->load(), 12.3f, 1e-4);
    EXPECT_NEAR (source.parameters.getRawParameterValue ("trim")->load(), -5.9f, 1e-4);
    EXPECT_EQ (source.parameters.getRawParameterValue ("ms_mode")->load(), 2.0f);
    EXPECT_EQ (source.parameters.getRawParameterValue ("phase_invert_r")->load(), 1.0f);
    EXPECT_EQ (source.uiLanguageIndex.load(), 2);
    // Saving the restored processor gives the same bytes, so the load kept everything the blob
    // held.
    EXPECT_EQ (save (source), blob);
}

TEST (State, MalformedBlobsChangeNothing)
{
    const auto valid =
        blobWithText ("<Parameters uiLanguage=\"fr\"><PARAM id=\"trim\" value=\"3.0\"/></Parameters>");

    // Overwrites the first four bytes with another magic, lowest byte first, and leaves the rest
    // of the blob valid.
    auto withMagic = [&] (uint32_t magic)
    {
        auto block = valid;
        for (int i = 0; i < 4; ++i)
            block[i] = (char) ((magic >> (8 * i)) & 0xff);
        return block;
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
    };

    // The cases are nothing at all, a header with no text, a wrong magic, a zero length, a length
    // that is negative as an int, text that is not XML, a missing closing tag and a root of
    // another name.
    const Case cases[] = {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "wrong magic", withMagic (0x21324357) },
        { "length 0", blobWithText ("<Parameters/>", 0) },
        { "length with top bit", blobWithText ("<Parameters/>", 0x80000000LL) },
        { "not XML", blobWithText ("this is not xml") },
        { "unclosed", blobWithText ("<Parameters uiLanguage=\"fr\"><PARAM id=\"trim\" value=\"3.0\"/>") },
        { "other root",
          blobWithText ("<Params uiLanguage=\"fr\"><PARAM id=\"trim\" value=\"3.0\"/></Params>") },
    };

    for (const auto& c : cases)
    {
        ProcessorRig rig;
        // A non-default gain and language, so a load that applied only part of a blob would show
        // in the saved bytes or in the index.
        rig.setParameter ("gain_offset", 7.0f);
        rig.processor.uiLanguageIndex = 1;
        const auto before = save (rig.processor);

        rig.processor.setStateInformation (c.blob.getData(), (int) c.blob.getSize());

        EXPECT_EQ (save (rig.processor), before) << c.what;
        EXPECT_EQ (rig.processor.uiLanguageIndex.load(), 1) << c.what;
    }
}

TEST (State, AcceptedVariations)
{
    // A length field larger than the bytes present is clipped to them.
    {
        LevrinAudioProcessor processor;
        // Far fewer than 100000 bytes follow the header, and the text still loads.
        const auto blob =
            blobWithText ("<Parameters><PARAM id=\"trim\" value=\"2.5\"/></Parameters>", 100000);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (processor.parameters.getRawParameterValue ("trim")->load(), 2.5f);
    }

    // A root in capitals is accepted and later saves keep its spelling.
    {
        LevrinAudioProcessor processor;
        const auto blob =
            blobWithText ("<PARAMETERS><PARAM id=\"gain_offset\" value=\"-3.0\"/></PARAMETERS>");
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (processor.parameters.getRawParameterValue ("gain_offset")->load(), -3.0f);
        // The saved root keeps its capitals and gains the language attribute, here en.
        EXPECT_TRUE (savedText (processor).contains ("<PARAMETERS uiLanguage=\"en\">"));
    }

    // Missing parameters take their defaults; unknown children are kept and saved again;
    // a non-finite value counts as missing.
    {
        ProcessorRig rig;
        rig.setParameter ("trim", 4.0f);
        rig.setParameter ("target_level", -23.0f);
        rig.processor.uiLanguageIndex = 2;
        const auto blob =
            blobWithText ("<Parameters><PARAM id=\"gain_offset\" value=\"nan\"/>"
                          "<PARAM id=\"target_level\" value=\"inf\"/>"
                          "<PARAM id=\"ms_mode\" value=\"1\"/><EXTRA id=\"x\" value=\"1\"/></Parameters>");
        rig.processor.setStateInformation (blob.getData(), (int) blob.getSize());

        // Trim was set to 4 but is absent from the blob, so it returns to its default of 0.
        EXPECT_EQ (rig.parameter ("trim"), 0.0f);
        // nan and inf count as absent, so gain falls back to 0 and the target, set to -23 before
        // the load, falls back to -18.
        EXPECT_EQ (rig.parameter ("gain_offset"), 0.0f);
        EXPECT_EQ (rig.parameter ("target_level"), -18.0f);
        EXPECT_EQ (rig.parameter ("ms_mode"), 1.0f);
        EXPECT_EQ (rig.processor.uiLanguageIndex.load(), 2) << "no uiLanguage: the language stays";
        // The unknown EXTRA child survives the load and is written out again unchanged.
        EXPECT_TRUE (savedText (rig.processor).contains ("<EXTRA id=\"x\" value=\"1\"/>"));
    }
}

TEST (State, LanguageCodesMapExactlyAndWithCase)
{
    // Codes match exactly and with case. Only en, fr and zh-Hans are known, and every other
    // string, including the empty one and one with a trailing space, maps to 0.
    const std::pair<const char*, int> codes[] = { { "fr", 1 }, { "zh-Hans", 2 }, { "en", 0 },
                                                  { "", 0 },   { "FR", 0 },      { "zh-hans", 0 },
                                                  { "zh", 0 }, { "de", 0 },      { "fr ", 0 } };

    for (const auto& [code, index] : codes)
    {
        EXPECT_EQ (languageIndexFromCode (code), index) << code;

        LevrinAudioProcessor processor;
        // Starting at 1 makes a mapping to 0 visible: an attribute that is present, even empty,
        // replaces the language, unlike the missing attribute in the earlier test.
        processor.uiLanguageIndex = 1;
        const auto blob = blobWithText (juce::String ("<Parameters uiLanguage=\"") + code + "\"/>");
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (processor.uiLanguageIndex.load(), index) << code;
    }

    // The reverse mapping sends out-of-range indices such as 3 and -1 to en.
    for (const auto& [index, code] : std::vector<std::pair<int, const char*>>{
             { 0, "en" }, { 1, "fr" }, { 2, "zh-Hans" }, { 3, "en" }, { -1, "en" } })
        EXPECT_STREQ (languageCodeFromIndex (index), code);
}
