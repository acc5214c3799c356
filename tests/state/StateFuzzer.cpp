/*
 * Generates hostile states for the campaign, each tagged with the restore outcome its construction
 * guarantees. makeSeeds turns a default blob into well-formed variants with every value and the UI
 * language replaced; each mutation starts from a seed picked at random and records its index, so a
 * restoresSeed case can be compared with that seed's own restore. nextPluginState picks one of
 * nine plug-in mutations with equal chance; nextHostState corrupts a client section appended to a
 * seed, wraps a plug-in mutation in an intact one, or truncates a seed together with its section.
 * Every random choice goes through pick on the member engine.
 */
#include "StateFuzzer.h"

#include "StateBlob.h"

#include <algorithm>

namespace
{
using Expect = RestoreExpectation;

// The restore's limit on element depth; deeper documents are refused.
constexpr size_t kDeepestAcceptedElement = 32;

// Fragments that reach the corners of an XML parser: broken markup, references
// cut short, comments, CDATA, document types with entities, bad UTF-8.
const std::vector<std::string> markupTokens{ "<",
                                             ">",
                                             "/>",
                                             "</",
                                             "<?x?>",
                                             "<A/<?x?>>",
                                             "&#x",
                                             "&#",
                                             "&#x41;",
                                             "&#65;",
                                             "&#1114112;",
                                             "&#xFFFFFFFF;",
                                             "&amp;",
                                             "&lt;",
                                             "&",
                                             ";",
                                             "\"",
                                             "'",
                                             "=",
                                             " ",
                                             "\t",
                                             "\n",
                                             "\r",
                                             "<!--c-->",
                                             "<!--",
                                             "-->",
                                             "<![CDATA[x]]>",
                                             "]]>",
                                             "<!DOCTYPE Parameters [<!ENTITY e \"xx\">]>",
                                             "&e;",
                                             "<P>",
                                             "</P>",
                                             "<P/>",
                                             "<PARAM id=\"trim\" value=\"nan\"/>",
                                             "\xC3",
                                             "\xC3\xA9",
                                             "\xF0\x9F\x98",
                                             "\xFF",
                                             "\xEF\xBB\xBF",
                                             std::string (1, '\0'),
                                             "0",
                                             "-",
                                             "e999",
                                             "nan",
                                             "inf",
                                             " x=\"1\"",
                                             " id=\"gain_offset\"" };

// Values a number parser can mishandle: NaN and infinity spellings, numbers beyond float or
// double, a subnormal, empty and padded text, other radixes and separators, and in-range numbers.
const std::vector<std::string> valueTokens{ "nan",
                                            "NaN",
                                            "-nan",
                                            "inf",
                                            "-inf",
                                            "Infinity",
                                            "1e39",
                                            "-1e39",
                                            "1e308",
                                            "1e400",
                                            "-0",
                                            "",
                                            " ",
                                            "abc",
                                            "0x7f",
                                            "1e-320",
                                            "3.4028235e38",
                                            "3.5e38",
                                            "99999999999999999999",
                                            "&#x6E;an",
                                            "&#x",
                                            "5 ",
                                            " 5",
                                            "1,5",
                                            "-100",
                                            "100",
                                            "0",
                                            "1",
                                            "2",
                                            "3",
                                            "-1",
                                            "0.5" };

// Includes an empty code and one in the wrong case next to plain ones.
const std::vector<std::string> languageCodes{ "en", "fr", "zh-Hans", "FR", "", "de" };

/** Positions just inside each value="..." of a text, as (begin, end) offsets. */
std::vector<std::pair<size_t, size_t>> findValues (const std::string& text)
{
    std::vector<std::pair<size_t, size_t>> values;
    const std::string opening = " value=\"";

    // Searching again from one past each match finds every value, even when values sit next to
    // each other.
    for (auto at = text.find (opening); at != std::string::npos; at = text.find (opening, at + 1))
    {
        const auto begin = at + opening.size();
        const auto end = text.find ('"', begin);

        // A value with no closing quote ends the search; values after it are not reported.
        if (end == std::string::npos)
            break;

        values.emplace_back (begin, end);
    }

    return values;
}

void replaceAttribute (std::string& text, const std::string& name, const std::string& value)
{
    const auto opening = " " + name + "=\"";
    // Only the first attribute of that name changes, and nothing happens when there is none.
    const auto begin = text.find (opening);

    if (begin == std::string::npos)
        return;

    const auto valueBegin = begin + opening.size();
    // Without a closing quote the count runs past the end, and the replacement takes everything up
    // to the end of the text.
    text.replace (valueBegin, text.find ('"', valueBegin) - valueBegin, value);
}
} // namespace

StateFuzzer::StateFuzzer (std::vector<Bytes> validSeeds, std::uint32_t randomSeed)
    : seeds (std::move (validSeeds))
    , random (randomSeed)
{
}

std::vector<Bytes> StateFuzzer::makeSeeds (const Bytes& defaultBlob, size_t count, std::uint32_t randomSeed)
{
    std::mt19937 random (randomSeed);
    const auto defaultText = StateBlob::textOf (defaultBlob);
    // Seed 0 is always the default blob unchanged; a count of one or less returns just that.
    std::vector<Bytes> made{ defaultBlob };

    while (made.size() < count)
    {
        auto text = defaultText;
        const auto values = findValues (text);

        // Backwards, so that earlier offsets stay valid while later values change length.
        for (auto value = values.rbegin(); value != values.rend(); ++value)
        {
            const auto& token = valueTokens[random() % valueTokens.size()];
            text.replace (value->first, value->second - value->first,
                          token.find_first_of ("&\"<") == std::string::npos ? token : "0");
        }

        replaceAttribute (text, "uiLanguage", languageCodes[random() % languageCodes.size()]);
        // Cutting at the first zero byte keeps a terminator carried in the text from landing
        // inside the new one.
        made.push_back (StateBlob::fromText (text.substr (0, text.find ('\0'))));
    }

    return made;
}

HostileState StateFuzzer::nextPluginState()
{
    using Mutation = HostileState (StateFuzzer::*)();
    // Each mutation builds its own state and expectation; indexing this table with pick gives all
    // nine the same chance.
    static const Mutation mutations[] = {
        &StateFuzzer::flipBits,        &StateFuzzer::truncate,     &StateFuzzer::insertToken,
        &StateFuzzer::deleteDelimiter, &StateFuzzer::replaceValue, &StateFuzzer::corruptHeader,
        &StateFuzzer::randomBytes,     &StateFuzzer::nestDeeply,   &StateFuzzer::splice,
    };

    return (this->*mutations[pick (std::size (mutations))])();
}

HostileState StateFuzzer::nextHostState()
{
    // Four kinds of host state, each equally likely.
    switch (pick (4))
    {
        case 0:
            return corruptClientLength();
        case 1:
            return corruptClientTree();
        case 2:
        {
            // A plug-in state of the kinds above behind an intact client section.
            auto hostile = nextPluginState();
            // The bypass flag is random, so both variant markers of the section are exercised.
            const auto section = StateBlob::clientSection (pick (2) == 1);
            hostile.bytes.insert (hostile.bytes.end(), section.begin(), section.end());
            hostile.mutation += " + client section";
            return hostile;
        }
        default:
        {
            // Host states cut short anywhere, client section included.
            const auto seedIndex = pickSeed();
            auto bytes = seeds[seedIndex];
            const auto section = StateBlob::clientSection (true);
            bytes.insert (bytes.end(), section.begin(), section.end());
            const auto cut = pick (bytes.size());
            // The index of the seed's final zero byte: cutting below it drops text, e.g. a
            // 300-byte seed cut to 298 loses the last '>', while 299 keeps all the text.
            const auto textEnd = seeds[seedIndex].size() - 1;
            bytes.resize (cut);
            return { bytes, cut < textEnd ? Expect::changesNothing : Expect::anySafeOutcome, seedIndex,
                     "host state truncated" };
        }
    }
}

HostileState StateFuzzer::flipBits()
{
    const auto seedIndex = pickSeed();
    auto bytes = seeds[seedIndex];
    // Between one and eight flips, each on one bit of any byte, header included.
    const auto flips = 1 + pick (8);

    for (size_t i = 0; i < flips; ++i)
        bytes[pick (bytes.size())] ^= static_cast<std::uint8_t> (1u << pick (8));

    return { bytes, Expect::anySafeOutcome, seedIndex, "bit flips" };
}

HostileState StateFuzzer::truncate()
{
    const auto seedIndex = pickSeed();
    auto bytes = seeds[seedIndex];
    const auto cut = pick (bytes.size());
    bytes.resize (cut);

    // Anything cut before the last '>' of the root's end tag cannot be well-formed.
    const auto textEnd = seeds[seedIndex].size() - 1;
    // Cutting at exactly the zero byte, or later, keeps the whole text and may still restore.
    return { bytes, cut < textEnd ? Expect::changesNothing : Expect::anySafeOutcome, seedIndex,
             "truncation" };
}

HostileState StateFuzzer::insertToken()
{
    const auto seedIndex = pickSeed();
    auto text = StateBlob::textOf (seeds[seedIndex]);
    const auto& token = markupTokens[pick (markupTokens.size())];
    // The position ranges up to the text's size, so a token can also be appended at the end.
    text.insert (pick (text.size() + 1), token);

    // A lone '<' breaks every document of the plug-in's form, wherever it lands.
    return fromSeedText (seedIndex, text, token == "<" ? Expect::changesNothing : Expect::anySafeOutcome,
                         "inserted token");
}

HostileState StateFuzzer::deleteDelimiter()
{
    const auto seedIndex = pickSeed();
    auto text = StateBlob::textOf (seeds[seedIndex]);
    std::vector<size_t> delimiters;

    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '>' || text[i] == '"')
            delimiters.push_back (i);

    // Removes one '>' or '"', picked uniformly among all of them in the text.
    text.erase (delimiters[pick (delimiters.size())], 1);

    // Without one of its '>' or '"' no tag of the plug-in's form closes properly.
    return fromSeedText (seedIndex, text, Expect::changesNothing, "deleted delimiter");
}

HostileState StateFuzzer::replaceValue()
{
    const auto seedIndex = pickSeed();
    auto text = StateBlob::textOf (seeds[seedIndex]);
    const auto values = findValues (text);
    // One value of the seed is picked, then replaced by any value token, including those makeSeeds
    // keeps out.
    const auto [begin, end] = values[pick (values.size())];
    text.replace (begin, end - begin, valueTokens[pick (valueTokens.size())]);
    return fromSeedText (seedIndex, text, Expect::anySafeOutcome, "replaced value");
}

HostileState StateFuzzer::corruptHeader()
{
    const auto seedIndex = pickSeed();
    auto bytes = seeds[seedIndex];
    // The text's length without the header and the final zero byte.
    const auto textBytes = static_cast<std::uint32_t> (bytes.size() - StateBlob::kHeaderBytes - 1);

    switch (pick (4))
    {
        case 0:
            // Flips one bit within the first four bytes, so the magic no longer matches.
            bytes[pick (4)] ^= static_cast<std::uint8_t> (1u << pick (8));
            return { bytes, Expect::changesNothing, seedIndex, "magic bit flip" };
        case 1:
            StateBlob::setLengthField (
                bytes, pick (2) == 0 ? 0u : 0x80000000u | static_cast<std::uint32_t> (random()));
            return { bytes, Expect::changesNothing, seedIndex, "length zero or negative" };
        case 2:
            // pick returns 0 to textBytes - 1, so the declared length always falls short of the
            // text.
            StateBlob::setLengthField (bytes, static_cast<std::uint32_t> (pick (textBytes)));
            return { bytes, Expect::changesNothing, seedIndex, "length short of the text" };
        default:
            StateBlob::setLengthField (
                bytes, textBytes + static_cast<std::uint32_t> (pick (0x7fffffffu - textBytes)));
            return { bytes, Expect::restoresSeed, seedIndex, "length beyond the bytes" };
    }
}

HostileState StateFuzzer::randomBytes()
{
    // Between 0 and 699 bytes of noise.
    Bytes bytes (pick (700));

    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t> (random());

    if (pick (2) == 0 && bytes.size() > StateBlob::kHeaderBytes)
    {
        // With a valid header, so that the text reaches the parsers.
        bytes[0] = 0x56, bytes[1] = 0x43, bytes[2] = 0x32, bytes[3] = 0x21;
        // Declares the whole blob's size, eight bytes more than the text behind the header, so a
        // reader must clip to what is present.
        StateBlob::setLengthField (bytes, static_cast<std::uint32_t> (bytes.size()));
    }

    return { bytes, Expect::anySafeOutcome, 0, "random bytes" };
}

HostileState StateFuzzer::nestDeeply()
{
    const auto seedIndex = pickSeed();
    auto text = StateBlob::textOf (seeds[seedIndex]);
    // One to 64 extra levels; with the root that makes 2 to 65.
    const auto depth = 1 + pick (64);
    std::string opening, closing;

    for (size_t level = 0; level < depth; ++level)
    {
        opening += "<n>";
        closing += "</n>";
    }

    // Inside the root, which already makes one level.
    text.insert (text.find ("<PARAM"), opening + closing);
    return fromSeedText (seedIndex, text,
                         depth + 1 > kDeepestAcceptedElement ? Expect::changesNothing
                                                             : Expect::anySafeOutcome,
                         "deep nesting");
}

HostileState StateFuzzer::splice()
{
    const auto first = pickSeed();
    const auto firstText = StateBlob::textOf (seeds[first]);
    const auto secondText = StateBlob::textOf (seeds[pickSeed()]);
    // The head of one seed's text joined to the tail of another's; the state is credited to the
    // first seed.
    auto text = firstText.substr (0, pick (firstText.size())) + secondText.substr (pick (secondText.size()));
    return fromSeedText (first, text.substr (0, text.find ('\0')), Expect::anySafeOutcome, "splice");
}

HostileState StateFuzzer::corruptClientLength()
{
    const auto seedIndex = pickSeed();
    auto bytes = seeds[seedIndex];
    const auto section = StateBlob::clientSection (pick (2) == 1);
    bytes.insert (bytes.end(), section.begin(), section.end());

    // Start of the section's 8-byte length field, just before the 15 identifier characters.
    const auto lengthAt = bytes.size() - StateBlob::kClientTrailerBytes;
    // The largest tree length that still fits: everything except the section's 8 leading zero
    // bytes and its trailer.
    const auto room = bytes.size() - StateBlob::kClientSectionOverheadBytes;
    std::uint64_t length = 0;

    switch (pick (3))
    {
        case 0:
            // Just beyond what fits, by 1 to 4096 bytes.
            length = room + 1 + pick (4096);
            break;
        case 1:
            // Two draws joined as the high and low halves of a 64-bit length.
            length = (static_cast<std::uint64_t> (random()) << 32) | random();
            break;
        default:
            // A length that fits, from 0 to the whole room, usually not the tree's real size.
            length = pick (room + 1);
            break;
    }

    for (size_t i = 0; i < 8; ++i)
        bytes[lengthAt + i] = static_cast<std::uint8_t> (length >> (8 * i));

    // A length that cannot fit is ignored and the plug-in gets all the bytes;
    // one that fits but lies cuts the plug-in's own state short.
    return { bytes, length > room ? Expect::restoresSeed : Expect::anySafeOutcome, seedIndex,
             "client section length" };
}

HostileState StateFuzzer::corruptClientTree()
{
    const auto seedIndex = pickSeed();
    auto bytes = seeds[seedIndex];
    const auto section = StateBlob::clientSection (pick (2) == 1);
    bytes.insert (bytes.end(), section.begin(), section.end());

    // Skips the seed and the section's 8 leading zero bytes to land on the first byte of the tree.
    const auto treeAt = seeds[seedIndex].size() + 8;
    // Only the tree's own bytes, so no change touches the seed, the length or the identifier.
    const auto treeBytes = section.size() - StateBlob::kClientSectionOverheadBytes;
    const auto changes = 1 + pick (4);

    for (size_t i = 0; i < changes; ++i)
        bytes[treeAt + pick (treeBytes)] =
            pick (2) == 0 ? static_cast<std::uint8_t> (random()) : static_cast<std::uint8_t> (pick (5));

    // The plug-in's bytes stay intact, so whatever the tree now says, the seed must restore as it
    // does alone.
    return { bytes, Expect::restoresSeed, seedIndex, "client section tree" };
}

HostileState StateFuzzer::fromSeedText (size_t seedIndex, std::string text, RestoreExpectation expectation,
                                        std::string mutation) const
{
    return { StateBlob::fromText (text), expectation, seedIndex, std::move (mutation) };
}

size_t StateFuzzer::pickSeed()
{
    return pick (seeds.size());
}

size_t StateFuzzer::pick (size_t count)
{
    // A count of zero gives 0 instead of a modulo by zero; otherwise the result lies in 0 to count
    // - 1.
    return count == 0 ? 0 : static_cast<size_t> (random() % count);
}
