/*
 * Turns a frame into its wire bytes and sends them whole over a stream socket, looping over
 * partial sends.
 */
#include "Frame.h"

#include <cerrno>
#include <sys/socket.h>

namespace levrin::web
{
namespace
{
void appendLittleEndian (std::string& bytes, std::uint32_t value)
{
    // Least significant byte first: 0x01020304 goes out as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back (static_cast<char> ((value >> shift) & 0xffu));
}
} // namespace

std::string Frame::encode() const
{
    std::string bytes;
    bytes.reserve (kHeaderBytes + payload.size());
    // The wire order is type, view, id, length, not the struct's field order.
    appendLittleEndian (bytes, static_cast<std::uint32_t> (type));
    appendLittleEndian (bytes, view);
    appendLittleEndian (bytes, id);
    appendLittleEndian (bytes, static_cast<std::uint32_t> (payload.size()));
    bytes += payload;
    return bytes;
}

bool Frame::writeTo (int socketDescriptor) const
{
    const auto bytes = encode();
    std::size_t written = 0;

    while (written < bytes.size())
    {
        const auto result =
            ::send (socketDescriptor, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);

        // A signal interrupted the call; sending again resumes where it stopped.
        if (result < 0 && errno == EINTR)
            continue;

        // Zero or any other error means the peer cannot take more bytes.
        if (result <= 0)
            return false;

        written += static_cast<std::size_t> (result);
    }

    return true;
}
} // namespace levrin::web
