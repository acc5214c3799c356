#pragma once

#include "Frame.h"

#include <cstdint>
#include <optional>
#include <string>

namespace levrin::web
{
/** Writes frames to a non-blocking stream socket without ever waiting for the peer.

    Bytes the socket does not take at once stay queued, in order, and go out with a later
    send() or flush(). A frame that may be dropped goes out only when nothing is queued and the
    socket takes it at once, at least in part; otherwise the next one of its kind supersedes it.

    The sender also tells how long the peer has read nothing while bytes wait for it, counting
    both the bytes queued here and those the socket holds unread. */
class FrameSender
{
public:
    enum class Delivery
    {
        dropWhenBusy,
        queueWhenBusy
    };

    enum class Outcome
    {
        sent,
        queued,
        dropped,
        overflowed,
        peerGone
    };

    /** Queued bytes beyond this mean the peer is not reading: the sender stops taking frames. */
    static constexpr std::size_t kMaxQueuedBytes = 32u * 1024u * 1024u;

    explicit FrameSender (int nonBlockingSocket) noexcept
        : socket (nonBlockingSocket)
    {
    }

    Outcome send (const Frame& frame, Delivery delivery, double nowMs);

    /** Writes what is queued, as far as the socket takes it. */
    Outcome flush (double nowMs);

    /** How long bytes have waited without the peer reading any of them, as of the last send()
        or flush(); nothing while no byte waits. */
    std::optional<double> stalledFor (double nowMs) const;

private:
    Outcome write (double nowMs);
    Outcome writeQueued();
    void noteWhetherPeerRead (double nowMs);
    std::size_t bytesUnreadByPeer() const;

    int socket;
    std::string queued;
    std::size_t unreadAfterLastWrite = 0;
    double lastSeenReading = 0.0;
    bool peerGone = false;
};
} // namespace levrin::web
