/*
 * Builds and takes apart the byte forms the tests hand to a restore: four magic bytes and a 32-bit
 * little-endian length in front of the text and one zero byte, and a client section placed behind
 * a plug-in state with its tree length and identifier in its last 23 bytes. withoutClientSection
 * undoes clientSection only when the identifier and the length agree with the bytes present;
 * otherwise it returns the input unchanged.
 */
#include "StateBlob.h"

#include <algorithm>
#include <cstring>

namespace
{
const std::string clientIdentifier = "JUCEPrivateData";

void appendLittleEndian (Bytes& bytes, std::uint64_t value, int numBytes)
{
    for (int i = 0; i < numBytes; ++i)
        bytes.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
}

std::uint64_t readLittleEndian (const std::uint8_t* bytes, int numBytes)
{
    std::uint64_t value = 0;

    // Reads from the last byte down, so the bytes 0x10 0x01 give 0x0110.
    for (int i = numBytes; --i >= 0;)
        value = (value << 8) | bytes[i];

    return value;
}
} // namespace

namespace StateBlob
{
Bytes fromText (const std::string& text)
{
    Bytes blob{ 0x56, 0x43, 0x32, 0x21 };
    // Only reserves the four length bytes; setLengthField below overwrites them with the text size
    // without the zero byte, e.g. the text "<P/>" gives a 13-byte blob declaring 4.
    appendLittleEndian (blob, text.size() + 1, 4);
    blob.insert (blob.end(), text.begin(), text.end());
    blob.push_back (0);
    setLengthField (blob, static_cast<std::uint32_t> (blob.size() - 9));
    return blob;
}

std::string textOf (const Bytes& blob)
{
    // A blob of the header alone, or shorter, has no text.
    if (blob.size() <= kHeaderBytes)
        return {};

    const auto declared = static_cast<size_t> (readLittleEndian (blob.data() + 4, 4));
    // A declared length beyond the blob is clipped to the bytes after the header: a 100-byte blob
    // declaring 0x7fffffff yields 92 characters, its final zero byte included.
    const auto length = std::min (declared, blob.size() - kHeaderBytes);
    return { reinterpret_cast<const char*> (blob.data() + kHeaderBytes), length };
}

void setLengthField (Bytes& blob, std::uint32_t length)
{
    for (int i = 0; i < 4; ++i)
        blob[4 + static_cast<size_t> (i)] = static_cast<std::uint8_t> (length >> (8 * i));
}

Bytes clientSection (bool bypass)
{
    // The framework's binary value tree: type name, property count (a size byte
    // then the value), "Bypass" with a one-byte bool variant, child count 0.
    const std::string type = clientIdentifier;
    Bytes tree (type.begin(), type.end());
    tree.push_back (0);
    tree.insert (tree.end(), { 1, 1 });
    const std::string name = "Bypass";
    tree.insert (tree.end(), name.begin(), name.end());
    // The bypass flag chooses between two variant markers; the last zero is the child count.
    tree.insert (tree.end(), { 0, 1, 1, static_cast<std::uint8_t> (bypass ? 2 : 3), 0 });

    Bytes section (8, 0);
    section.insert (section.end(), tree.begin(), tree.end());
    appendLittleEndian (section, tree.size(), 8);
    section.insert (section.end(), clientIdentifier.begin(), clientIdentifier.end());
    return section;
}

Bytes withoutClientSection (const Bytes& hostState)
{
    const auto size = hostState.size();

    // The size check comes first, so the identifier comparison never reads before the start of the
    // state.
    if (size < kClientSectionOverheadBytes ||
        std::memcmp (hostState.data() + size - clientIdentifier.size(), clientIdentifier.data(),
                     clientIdentifier.size()) != 0)
        return hostState;

    const auto treeBytes = readLittleEndian (hostState.data() + size - kClientTrailerBytes, 8);

    // A tree length that would put the section's start before the state's first byte is not
    // trusted, and nothing is stripped.
    if (treeBytes > size - kClientSectionOverheadBytes)
        return hostState;

    return { hostState.begin(),
             hostState.end() - static_cast<long> (treeBytes + kClientSectionOverheadBytes) };
}
} // namespace StateBlob
