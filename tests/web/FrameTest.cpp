// The wire format between the plug-in and its WebKit helper: a frame comes out of the
// reader exactly as it went in, however the bytes are cut, and a header that announces
// an absurd length stops the reader instead of making it wait or allocate.
#include "web/FrameReader.h"

#include <gtest/gtest.h>

namespace levrin::web
{
namespace
{
// Feeds the stream to the reader in pieces of piecesOf bytes, the last one shorter where the size
// does not divide evenly, and drains every complete frame after each append. A frame cut across
// pieces therefore comes out only once its last byte has arrived. piecesOf must be above zero, or
// the offset never moves.
std::vector<Frame> readAll (const std::string& bytes, std::size_t piecesOf)
{
    FrameReader reader;
    std::vector<Frame> frames;

    for (std::size_t offset = 0; offset < bytes.size(); offset += piecesOf)
    {
        reader.append (bytes.data() + offset, std::min (piecesOf, bytes.size() - offset));

        while (auto frame = reader.nextFrame())
            frames.push_back (*frame);
    }

    return frames;
}

// 768 bytes running through every value from 0 to 255 three times, so the payload holds zero bytes
// and bytes above 127 that the reader must pass through unchanged.
std::string binaryPayload()
{
    std::string bytes;
    for (int value = 0; value < 256 * 3; ++value)
        bytes.push_back (static_cast<char> (value % 256));
    return bytes;
}
} // namespace

TEST (Frame, HeaderIsTypeViewIdAndLengthLittleEndian)
{
    const Frame frame{ FrameType::resourceFound, 0x01020304u, "ab", 0x0a0b0c0du };
    // Four little-endian fields of four bytes each (type, then the fourth member, then the second,
    // then the payload length 2), followed by the payload: 16 + 2 = 18. The length is given
    // because the literal holds zero bytes, which would end it early.
    const std::string expected ("\x04\x00\x00\x00"
                                "\x0d\x0c\x0b\x0a"
                                "\x04\x03\x02\x01"
                                "\x02\x00\x00\x00"
                                "ab",
                                18);

    EXPECT_EQ (frame.encode(), expected);
}

TEST (FrameReader, FramesSurviveAnyCutOfTheStream)
{
    // Between them these cover a payload with a zero byte inside, an empty payload, every byte
    // value, and view and id at their largest 32-bit value.
    const std::vector<Frame> sent{ { FrameType::createView, 0, std::string ("folder\0script", 13), 1 },
                                   { FrameType::quit, 0, {} },
                                   { FrameType::resourceFound, 7, binaryPayload(), 2 },
                                   { FrameType::pageMessage, 4294967295u, "{\"eventId\":\"x\"}",
                                     4294967295u } };
    std::string stream;
    for (const auto& frame : sent)
        stream += frame.encode();

    // Cuts of 1 and 5 bytes split header fields; 16 matches the header width; the whole stream
    // comes in one append.
    for (const std::size_t pieceBytes : { std::size_t (1), std::size_t (5), std::size_t (16), stream.size() })
    {
        SCOPED_TRACE ("pieces of " + std::to_string (pieceBytes) + " bytes");
        const auto received = readAll (stream, pieceBytes);

        ASSERT_EQ (received.size(), sent.size());
        for (std::size_t index = 0; index < sent.size(); ++index)
        {
            EXPECT_EQ (received[index].type, sent[index].type);
            EXPECT_EQ (received[index].view, sent[index].view);
            EXPECT_EQ (received[index].id, sent[index].id);
            EXPECT_EQ (received[index].payload, sent[index].payload);
        }
    }
}

TEST (FrameReader, IncompleteFrameWaitsForTheRest)
{
    const auto bytes = Frame{ FrameType::goToUrl, 1, "juce://juce.backend/" }.encode();
    FrameReader reader;

    // Everything but the last byte: no frame yet and no corruption.
    reader.append (bytes.data(), bytes.size() - 1);
    EXPECT_FALSE (reader.nextFrame().has_value());

    reader.append (bytes.data() + bytes.size() - 1, 1);
    EXPECT_TRUE (reader.nextFrame().has_value());
    // The finished frame comes out once, not twice.
    EXPECT_FALSE (reader.nextFrame().has_value());
}

TEST (FrameReader, OversizedLengthMarksTheStreamCorrupt)
{
    Frame frame{ FrameType::pageMessage, 0, {} };
    auto bytes = frame.encode();
    const auto oversized = FrameReader::kMaxPayloadBytes + 1;
    // Overwrites bytes 12 to 15, the length field, with kMaxPayloadBytes + 1 in little-endian
    // order.
    for (int byte = 0; byte < 4; ++byte)
        bytes[12 + (std::size_t) byte] = static_cast<char> ((oversized >> (8 * byte)) & 0xffu);

    FrameReader reader;
    reader.append (bytes.data(), bytes.size());

    // The reader gives up on the header alone, without waiting for the announced payload.
    EXPECT_FALSE (reader.nextFrame().has_value());
    EXPECT_TRUE (reader.isCorrupt());
}
} // namespace levrin::web
