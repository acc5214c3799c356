#include "StateCodec.h"

#include <expat.h>

namespace
{
// The framework's binary XML form: magic, then the text length, then the text.
constexpr juce::uint32 kBinaryXmlMagic = 0x21324356;
constexpr int kHeaderBytes = 8;

struct StateText
{
    const char* begin = nullptr;
    size_t numBytes = 0;
};

std::optional<StateText> findStateText (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= kHeaderBytes)
        return std::nullopt;

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != kBinaryXmlMagic)
        return std::nullopt;

    // Read as signed: a length with the top bit set is refused like a length of 0.
    const auto declaredLength = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));

    if (declaredLength < 1)
        return std::nullopt;

    const auto* text = bytes + kHeaderBytes;
    const auto available = static_cast<size_t> (std::min (declaredLength, sizeInBytes - kHeaderBytes));
    const auto* terminator = static_cast<const char*> (std::memchr (text, 0, available));

    return StateText{ text, terminator != nullptr ? static_cast<size_t> (terminator - text) : available };
}

struct ParseLimits
{
    XML_Parser parser;
    int depth = 0;
};

void XMLCALL enterElement (void* userData, const XML_Char*, const XML_Char**)
{
    auto& limits = *static_cast<ParseLimits*> (userData);

    if (++limits.depth > StateCodec::kMaxElementDepth)
        XML_StopParser (limits.parser, XML_FALSE);
}

void XMLCALL leaveElement (void* userData, const XML_Char*)
{
    --static_cast<ParseLimits*> (userData)->depth;
}

// The plug-in never writes a document type, and the framework's parser would
// expand the entities one declares.
void XMLCALL refuseDocumentType (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    XML_StopParser (static_cast<ParseLimits*> (userData)->parser, XML_FALSE);
}
} // namespace

namespace StateCodec
{
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes)
{
    const auto text = findStateText (data, sizeInBytes);

    if (! text.has_value() || ! isWellFormedStateText (text->begin, text->numBytes))
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (text->begin, static_cast<int> (text->numBytes)));
}

bool isWellFormedStateText (const char* text, size_t numBytes)
{
    if (numBytes > kMaxTextBytes)
        return false;

    // UTF-8 whatever the declaration names, because that is how the framework decodes the text.
    const std::unique_ptr<XML_ParserStruct, decltype (&XML_ParserFree)> parser (XML_ParserCreate ("UTF-8"),
                                                                                XML_ParserFree);
    if (parser == nullptr)
        return false;

    ParseLimits limits{ parser.get() };
    XML_SetUserData (parser.get(), &limits);
    XML_SetElementHandler (parser.get(), enterElement, leaveElement);
    XML_SetStartDoctypeDeclHandler (parser.get(), refuseDocumentType);

    return XML_Parse (parser.get(), text, static_cast<int> (numBytes), XML_TRUE) == XML_STATUS_OK;
}

void dropNonFiniteValues (juce::ValueTree& state)
{
    static const juce::Identifier valueProperty ("value");

    for (auto child : state)
    {
        if (! child.hasProperty (valueProperty))
            continue;

        // Parameters hold floats: a double beyond float's range would become infinite too.
        const auto value = child[valueProperty].toString().getDoubleValue();

        if (std::isnan (value) || std::abs (value) > std::numeric_limits<float>::max())
            child.removeProperty (valueProperty, nullptr);
    }
}
} // namespace StateCodec
