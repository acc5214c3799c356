/*
 * Writes encoded frames to a non-blocking socket and keeps whatever the socket does not take in a
 * byte queue. Each later send() or flush() offers that queue again before anything new. Both entry
 * points first call noteWhetherPeerRead(), which compares the socket's unread-byte count
 * (SIOCOUTQ) with the count left after the previous write. write() then records that count afresh,
 * and stalledFor() measures from the resulting lastSeenReading. Once a send fails for good,
 * peerGone stays set and the queue is discarded.
 */
#include "FrameSender.h"

#include <cerrno>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace levrin::web
{
FrameSender::Outcome FrameSender::send (const Frame& frame, Delivery delivery, double nowMs)
{
    if (peerGone)
        return Outcome::peerGone;

    noteWhetherPeerRead (nowMs);

    // Earlier queued bytes are retried first, so a new frame is never written ahead of them.
    if (writeQueued() == Outcome::peerGone)
        return Outcome::peerGone;

    const auto busy = ! queued.empty();

    if (busy && delivery == Delivery::dropWhenBusy)
        return Outcome::dropped;

    const auto bytes = frame.encode();

    // For example, 31 MiB queued plus a 2 MiB frame exceeds the 32 MiB limit: the frame is refused
    // and nothing of it is queued.
    if (queued.size() + bytes.size() > kMaxQueuedBytes)
        return Outcome::overflowed;

    queued += bytes;
    const auto outcome = write (nowMs);

    // Nothing of a droppable frame went out: take it back, the stream stays whole.
    if (! busy && delivery == Delivery::dropWhenBusy && queued.size() == bytes.size())
    {
        queued.clear();
        return Outcome::dropped;
    }

    return outcome;
}

FrameSender::Outcome FrameSender::flush (double nowMs)
{
    if (peerGone)
        return Outcome::peerGone;

    noteWhetherPeerRead (nowMs);
    return write (nowMs);
}

std::optional<double> FrameSender::stalledFor (double nowMs) const
{
    // Nothing waits here or in the socket, so there is no stall to measure.
    if (queued.empty() && unreadAfterLastWrite == 0)
        return std::nullopt;

    return nowMs - lastSeenReading;
}

FrameSender::Outcome FrameSender::write (double nowMs)
{
    const auto outcome = writeQueued();
    unreadAfterLastWrite = bytesUnreadByPeer();

    // With nothing waiting anywhere, the stall clock restarts, so a later stall counts from the
    // first write that leaves bytes behind.
    if (queued.empty() && unreadAfterLastWrite == 0)
        lastSeenReading = nowMs;

    return outcome;
}

FrameSender::Outcome FrameSender::writeQueued()
{
    std::size_t written = 0;

    // Interrupted calls retry, and EAGAIN stops with the rest kept. Any other result, including 0,
    // counts as the peer gone.
    while (written < queued.size())
    {
        const auto result =
            ::send (socket, queued.data() + written, queued.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);

        if (result > 0)
            written += static_cast<std::size_t> (result);
        else if (result < 0 && errno == EINTR)
            continue;
        else if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        else
        {
            peerGone = true;
            queued.clear();
            return Outcome::peerGone;
        }
    }

    // The written bytes are removed once, after the loop, not per partial send.
    queued.erase (0, written);
    return queued.empty() ? Outcome::sent : Outcome::queued;
}

void FrameSender::noteWhetherPeerRead (double nowMs)
{
    // Measured before this sender adds bytes: less unread than after its last write means
    // the peer has read since.
    const auto unread = bytesUnreadByPeer();

    // An idle connection with nothing unread and nothing queued also counts as read, which keeps
    // lastSeenReading current.
    if (unread < unreadAfterLastWrite || (unread == 0 && queued.empty()))
        lastSeenReading = nowMs;

    unreadAfterLastWrite = unread;
}

std::size_t FrameSender::bytesUnreadByPeer() const
{
    int unread = 0;

    // A failed or negative query is taken as nothing unread.
    if (::ioctl (socket, SIOCOUTQ, &unread) != 0 || unread < 0)
        return 0;

    return static_cast<std::size_t> (unread);
}
} // namespace levrin::web
