// Sending to a helper that may stop reading at any moment: nothing ever blocks, frames that
// must arrive arrive whole and in order once the peer reads again, frames that the next one
// supersedes are dropped rather than queued, and a peer that reads nothing while bytes wait
// is reported as stalled from the moment it stopped reading.
#include "web/FrameSender.h"
#include "web/FrameReader.h"
#include "web/RestartBudget.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <numeric>
#include <sys/socket.h>
#include <unistd.h>

namespace levrin::web
{
namespace
{
using Delivery = FrameSender::Delivery;
using Outcome = FrameSender::Outcome;

/** A socket pair whose sending end is non-blocking and small, so a peer that does not read
    fills it after a few frames. */
class SocketPair
{
public:
    SocketPair()
    {
        int ends[2];
        EXPECT_EQ (::socketpair (AF_UNIX, SOCK_STREAM, 0, ends), 0);
        ours = ends[0];
        peer = ends[1];
        const int smallBuffer = 4096;
        ::setsockopt (ours, SOL_SOCKET, SO_SNDBUF, &smallBuffer, sizeof (smallBuffer));
        ::setsockopt (peer, SOL_SOCKET, SO_RCVBUF, &smallBuffer, sizeof (smallBuffer));
        ::fcntl (ours, F_SETFL, ::fcntl (ours, F_GETFL) | O_NONBLOCK);
        ::fcntl (peer, F_SETFL, ::fcntl (peer, F_GETFL) | O_NONBLOCK);
    }

    ~SocketPair()
    {
        closeOurs();
        closePeer();
    }

    /** Every frame the peer can read now. */
    std::vector<Frame> readAtPeer()
    {
        char bytes[65536];
        ssize_t numRead = 0;
        while ((numRead = ::read (peer, bytes, sizeof (bytes))) > 0)
            reader.append (bytes, static_cast<std::size_t> (numRead));

        std::vector<Frame> frames;
        while (auto frame = reader.nextFrame())
            frames.push_back (*frame);
        return frames;
    }

    void closeOurs() { closeEnd (ours); }
    void closePeer() { closeEnd (peer); }

    int ours = -1, peer = -1;

private:
    static void closeEnd (int& end)
    {
        if (end >= 0)
            ::close (end);
        end = -1;
    }

    FrameReader reader;
};

Frame numbered (std::uint32_t id, std::size_t payloadBytes = 1000)
{
    return { FrameType::evaluateScript, id, std::string (payloadBytes, 'x') };
}

/** Sends frames until the socket refuses one; returns how many went out whole or queued. */
std::uint32_t fillUntilRefused (FrameSender& sender, Delivery delivery, double nowMs)
{
    std::uint32_t id = 1;
    while (sender.send (numbered (id), delivery, nowMs) == Outcome::sent)
        ++id;
    return id;
}

std::vector<std::uint32_t> idsOf (const std::vector<Frame>& frames)
{
    std::vector<std::uint32_t> ids;
    for (const auto& frame : frames)
        ids.push_back (frame.id);
    return ids;
}
} // namespace

TEST (FrameSender, QueuedFramesArriveWholeAndInOrderOnceThePeerReads)
{
    SocketPair sockets;
    FrameSender sender (sockets.ours);

    const auto lastWritten = fillUntilRefused (sender, Delivery::queueWhenBusy, 0.0);
    for (auto id = lastWritten + 1; id <= lastWritten + 20; ++id)
        EXPECT_EQ (sender.send (numbered (id), Delivery::queueWhenBusy, 1.0), Outcome::queued);

    std::vector<Frame> received;
    for (int round = 0; round < 1000 && received.size() < lastWritten + 20; ++round)
    {
        auto frames = sockets.readAtPeer();
        received.insert (received.end(), frames.begin(), frames.end());
        sender.flush (2.0);
    }

    std::vector<std::uint32_t> expected (lastWritten + 20);
    std::iota (expected.begin(), expected.end(), 1u);
    EXPECT_EQ (idsOf (received), expected);
    EXPECT_FALSE (sender.stalledFor (3.0).has_value());
}

TEST (FrameSender, DroppableFramesAreDroppedWhileOthersWaitAndNeverCutAFrame)
{
    SocketPair sockets;
    FrameSender sender (sockets.ours);

    const auto refused = fillUntilRefused (sender, Delivery::dropWhenBusy, 0.0);
    EXPECT_EQ (sender.send (numbered (refused + 1), Delivery::dropWhenBusy, 1.0), Outcome::dropped);
    EXPECT_EQ (sender.send (numbered (500), Delivery::queueWhenBusy, 1.0), Outcome::queued);
    EXPECT_EQ (sender.send (numbered (501), Delivery::dropWhenBusy, 1.0), Outcome::dropped);

    std::vector<Frame> received;
    for (int round = 0; round < 1000 && (received.empty() || received.back().id != 500); ++round)
    {
        auto frames = sockets.readAtPeer();
        received.insert (received.end(), frames.begin(), frames.end());
        sender.flush (2.0);
    }

    // Everything before the refusal (a refused frame may have gone out in part, and then whole),
    // then the frame that had to wait; no dropped frame and no broken one.
    ASSERT_FALSE (received.empty());
    EXPECT_EQ (received.back().id, 500u);
    for (std::size_t index = 0; index + 1 < received.size(); ++index)
        EXPECT_EQ (received[index].id, index + 1);
    EXPECT_LE (received.size() - 1, refused);
}

TEST (FrameSender, StallIsTimedFromTheLastTimeThePeerHadReadEverything)
{
    SocketPair sockets;
    FrameSender sender (sockets.ours);

    // A peer that keeps up is never stalled.
    for (int tick = 0; tick < 10; ++tick)
    {
        sender.send (numbered (1, 400), Delivery::dropWhenBusy, tick * 33.0);
        sockets.readAtPeer();
    }
    EXPECT_FALSE (sender.flush (330.0) == Outcome::peerGone);
    EXPECT_FALSE (sender.stalledFor (330.0).has_value());

    // Then it stops reading at 400 ms: the stall counts from the last send that found it up to date.
    for (int tick = 0; tick < 100; ++tick)
        sender.send (numbered (2, 400), Delivery::dropWhenBusy, 400.0 + tick * 33.0);
    ASSERT_TRUE (sender.stalledFor (5000.0).has_value());
    EXPECT_DOUBLE_EQ (*sender.stalledFor (5000.0), 4600.0);

    // Reading resumes: the next flush sees it.
    for (int round = 0; round < 100; ++round)
    {
        sockets.readAtPeer();
        sender.flush (6000.0);
    }
    EXPECT_FALSE (sender.stalledFor (6000.0).has_value());
}

TEST (FrameSender, PeerGoneIsReportedWithoutASignal)
{
    SocketPair sockets;
    FrameSender sender (sockets.ours);
    sockets.closePeer();

    EXPECT_EQ (sender.send (numbered (1), Delivery::queueWhenBusy, 0.0), Outcome::peerGone);
    EXPECT_EQ (sender.send (numbered (2), Delivery::dropWhenBusy, 0.0), Outcome::peerGone);
    EXPECT_EQ (sender.flush (0.0), Outcome::peerGone);
}

TEST (FrameSender, QueueBeyondItsBoundIsRefused)
{
    SocketPair sockets;
    FrameSender sender (sockets.ours);
    fillUntilRefused (sender, Delivery::queueWhenBusy, 0.0);

    const auto big = FrameSender::kMaxQueuedBytes / 4;
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ (sender.send (numbered (900, big), Delivery::queueWhenBusy, 0.0), Outcome::queued);
    EXPECT_EQ (sender.send (numbered (901, big), Delivery::queueWhenBusy, 0.0), Outcome::overflowed);
}

TEST (RestartBudget, AtMostThreeRestartsInAnyMinute)
{
    RestartBudget budget;
    struct Case
    {
        double atMs;
        bool allowed;
    };
    const Case cases[] = { { 0.0, true },      { 1000.0, true },  { 2000.0, true },
                           { 59999.0, false }, { 60000.0, true }, { 60500.0, false },
                           { 61000.0, true },  { 62000.0, true }, { 62001.0, false } };

    for (const auto& step : cases)
        EXPECT_EQ (budget.tryTake (step.atMs), step.allowed) << "at " << step.atMs << " ms";
}
} // namespace levrin::web
