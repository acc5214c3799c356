#pragma once

#include "Frame.h"

#include <optional>

namespace levrin::web
{
/** Cuts a byte stream into frames. Bytes arrive in pieces of any size; each complete
    frame is handed out once, in order. */
class FrameReader
{
public:
    /** Longer payloads mean the stream is out of step or hostile: the reader stops. */
    static constexpr std::uint32_t kMaxPayloadBytes = 64u * 1024u * 1024u;

    void append (const char* bytes, std::size_t numBytes);

    /** The next complete frame, or nothing until more bytes arrive. */
    std::optional<Frame> nextFrame();

    /** True once a header announced a payload beyond kMaxPayloadBytes; no frame follows. */
    bool isCorrupt() const noexcept { return corrupt; }

private:
    std::uint32_t readWordAt (std::size_t offset) const;

    std::string buffer;
    std::size_t readPosition = 0;
    bool corrupt = false;
};
} // namespace levrin::web
