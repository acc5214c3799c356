#pragma once

#include "FrameType.h"

#include <string>

namespace levrin::web
{
/** One message on the channels between the plug-in and its WebKit helper.

    One helper serves every view of the host process: a frame names the view it concerns
    (0 for the helper itself). On the wire a frame is a 16-byte header (type, view, id, payload
    length, each a 32-bit little-endian unsigned integer) followed by the payload bytes. */
struct Frame
{
    static constexpr std::size_t kHeaderBytes = 16;

    FrameType type{};
    std::uint32_t id = 0;
    std::string payload;
    std::uint32_t view = 0;

    /** The frame's bytes as they go on the wire. */
    std::string encode() const;

    /** Writes the whole frame to a stream socket. Never raises SIGPIPE; returns false once
        the peer has gone. Blocks until everything is written. */
    bool writeTo (int socketDescriptor) const;
};
} // namespace levrin::web
