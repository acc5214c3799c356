/*
 * Cuts a byte stream into frames: append adds what arrived, and nextFrame returns one complete
 * frame at a time, leaving partial ones buffered. An oversized declared payload marks the stream
 * corrupt, after which nextFrame returns nothing.
 */
#include "FrameReader.h"

namespace levrin::web
{
void FrameReader::append (const char* bytes, std::size_t numBytes)
{
    // Drop what has been consumed before the buffer grows, so it never holds more than
    // one partial frame plus the new bytes.
    if (readPosition > 0)
    {
        buffer.erase (0, readPosition);
        readPosition = 0;
    }

    buffer.append (bytes, numBytes);
}

std::optional<Frame> FrameReader::nextFrame()
{
    if (corrupt || buffer.size() - readPosition < Frame::kHeaderBytes)
        return std::nullopt;

    // The length sits at bytes 12 to 15 of the header and is checked before the payload is
    // awaited.
    const auto payloadBytes = readWordAt (readPosition + 12);

    if (payloadBytes > kMaxPayloadBytes)
    {
        corrupt = true;
        return std::nullopt;
    }

    if (buffer.size() - readPosition < Frame::kHeaderBytes + payloadBytes)
        return std::nullopt;

    Frame frame;
    frame.type = static_cast<FrameType> (readWordAt (readPosition));
    frame.view = readWordAt (readPosition + 4);
    frame.id = readWordAt (readPosition + 8);
    frame.payload = buffer.substr (readPosition + Frame::kHeaderBytes, payloadBytes);
    // Only the position moves; append erases the consumed bytes later.
    readPosition += Frame::kHeaderBytes + payloadBytes;
    return frame;
}

std::uint32_t FrameReader::readWordAt (std::size_t offset) const
{
    std::uint32_t value = 0;

    // Byte 0 is least significant: 04 03 02 01 reads as 0x01020304.
    for (std::size_t byte = 0; byte < 4; ++byte)
        value |= static_cast<std::uint32_t> (static_cast<unsigned char> (buffer[offset + byte]))
                 << (8 * byte);

    return value;
}
} // namespace levrin::web
