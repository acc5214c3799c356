#include "HelperProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace levrin::web
{
namespace
{
constexpr const char* kProgramName = "LevrinWebHelper";
constexpr int kHelperCommandDescriptor = 3;
constexpr int kHelperEventDescriptor = 4;
constexpr int kFirstFreeDescriptor = 5;
// A helper asked to quit, or one whose channel closed, normally ends within milliseconds;
// beyond this it is killed rather than waited for.
constexpr int kExitGraceMs = 500;
// Also how often bytes the helper's channel did not take at once are offered again.
constexpr int kStallCheckIntervalMs = 100;
// waitid's id type for a process handle (P_PIDFD), which the C library's headers lack.
constexpr auto kWaitForProcessHandle = static_cast<idtype_t> (3);

// Keeps a descriptor clear of the numbers the helper's channels get, so that placing them
// there in the new program can never overwrite or skip one.
int moveAboveHelperChannels (int descriptor)
{
    const auto moved = ::fcntl (descriptor, F_DUPFD_CLOEXEC, kFirstFreeDescriptor);
    ::close (descriptor);
    return moved;
}

bool makeChannel (int& ourEnd, int& helperEnd)
{
    int ends[2];
    if (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;

    ourEnd = moveAboveHelperChannels (ends[0]);
    helperEnd = moveAboveHelperChannels (ends[1]);
    return ourEnd >= 0 && helperEnd >= 0;
}

void closeIfOpen (int& descriptor)
{
    if (descriptor >= 0)
        ::close (descriptor);

    descriptor = -1;
}

bool endsWithin (int processHandle, int milliseconds)
{
    pollfd ended{ processHandle, POLLIN, 0 };

    for (;;)
    {
        const auto result = ::poll (&ended, 1, milliseconds);

        if (result < 0 && errno == EINTR)
            continue;

        return result > 0;
    }
}

juce::String describeEnd (const siginfo_t& info)
{
    if (info.si_code == CLD_EXITED)
        return "exit status " + juce::String (info.si_status);

    return "signal " + juce::String (info.si_status);
}

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

HelperProcess::HelperProcess (const juce::File& program, FrameHandler onFrame, EndHandler onEnded)
    : handlers (
          std::make_shared<Handlers> (Handlers{ [this, onFrame = std::move (onFrame)] (const Frame& frame)
                                                {
                                                    heardFromHelper = true;
                                                    onFrame (frame);
                                                },
                                                std::move (onEnded) }))
{
    if (! start (program))
    {
        juce::Logger::writeToLog ("Levrin: the browser helper could not be started: " +
                                  program.getFullPathName());
        closeChannels();
        return;
    }

    sender = std::make_unique<FrameSender> (commandChannel);
    startTimer (kStallCheckIntervalMs);
    eventReader = std::thread ([this, weakHandlers = std::weak_ptr<Handlers> (handlers)]
                               { readEvents (weakHandlers); });
}

HelperProcess::~HelperProcess()
{
    // Frames and the end still queued for the message thread find no handler from here on.
    handlers.reset();
    stopTimer();

    if (isRunning())
    {
        send ({ FrameType::quit, 0, {} });
        ::shutdown (commandChannel, SHUT_WR);

        if (! endsWithin (processHandle, kExitGraceMs))
            ::pidfd_send_signal (processHandle, SIGKILL, nullptr, 0);

        reap();
    }

    if (eventChannel >= 0)
        ::shutdown (eventChannel, SHUT_RDWR);

    if (eventReader.joinable())
        eventReader.join();

    closeChannels();
}

void HelperProcess::send (const Frame& frame, Delivery delivery)
{
    if (! isRunning() || sender == nullptr)
        return;

    if (sender->send (frame, delivery, now()) == FrameSender::Outcome::overflowed)
        killAsHung();
    else
        killIfHung();
}

juce::File HelperProcess::getInstalledProgram()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (kProgramName);
}

//==============================================================================
bool HelperProcess::start (const juce::File& program)
{
    int helperCommandEnd = -1;
    int helperEventEnd = -1;

    if (! program.existsAsFile() || ! makeChannel (commandChannel, helperCommandEnd) ||
        ! makeChannel (eventChannel, helperEventEnd))
    {
        closeIfOpen (helperCommandEnd);
        closeIfOpen (helperEventEnd);
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, helperCommandEnd, kHelperCommandDescriptor);
    posix_spawn_file_actions_adddup2 (&actions, helperEventEnd, kHelperEventDescriptor);
    // Nothing else of the host's leaks into the helper.
    posix_spawn_file_actions_addclosefrom_np (&actions, kFirstFreeDescriptor);

    // The host may block or catch signals; the helper starts with the defaults.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t signals;
    sigemptyset (&signals);
    posix_spawnattr_setsigmask (&attributes, &signals);
    sigfillset (&signals);
    posix_spawnattr_setsigdefault (&attributes, &signals);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const auto path = program.getFullPathName().toStdString();
    char* const arguments[] = { const_cast<char*> (path.c_str()), nullptr };
    pid_t processId = -1;
    const auto result = ::posix_spawn (&processId, path.c_str(), &actions, &attributes, arguments, environ);

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    ::close (helperCommandEnd);
    ::close (helperEventEnd);

    if (result != 0)
        return false;

    // A process handle rather than the id: it can be waited on with poll and never names
    // another process once the helper is gone.
    processHandle = ::pidfd_open (processId, 0);

    if (processHandle < 0)
    {
        ::kill (processId, SIGKILL);
        ::waitpid (processId, nullptr, 0);
        return false;
    }

    ::fcntl (commandChannel, F_SETFL, ::fcntl (commandChannel, F_GETFL) | O_NONBLOCK);
    return true;
}

void HelperProcess::readEvents (const std::weak_ptr<Handlers>& weakHandlers)
{
    FrameReader reader;
    char bytes[65536];

    for (;;)
    {
        const auto numRead = ::read (eventChannel, bytes, sizeof (bytes));

        if (numRead < 0 && errno == EINTR)
            continue;

        if (numRead <= 0)
            break;

        reader.append (bytes, static_cast<std::size_t> (numRead));

        while (auto frame = reader.nextFrame())
            juce::MessageManager::callAsync (
                [weakHandlers, received = std::move (*frame)]
                {
                    if (auto liveHandlers = weakHandlers.lock())
                        liveHandlers->onFrame (received);
                });

        if (reader.isCorrupt())
            break;
    }

    // The helper ended, closed its channel or garbled it: in each case it is of no more use.
    juce::MessageManager::callAsync (
        [this, weakHandlers]
        {
            if (auto liveHandlers = weakHandlers.lock())
                reapAndReport();
        });
}

//==============================================================================
void HelperProcess::timerCallback()
{
    if (isRunning() && sender != nullptr)
    {
        sender->flush (now());
        killIfHung();
    }
}

void HelperProcess::killIfHung()
{
    const auto stalled = sender->stalledFor (now());

    if (stalled.has_value() && *stalled >= currentHangTimeoutMs())
        killAsHung();
}

int HelperProcess::currentHangTimeoutMs() const noexcept
{
    return heardFromHelper ? kHangTimeoutMs : kStartTimeoutMs;
}

void HelperProcess::killAsHung()
{
    stopTimer();

    if (! isRunning() || killedAsHung)
        return;

    // Its channel closes with it, and the reader reports the end as for any other.
    killedAsHung = true;
    ::pidfd_send_signal (processHandle, SIGKILL, nullptr, 0);
}

void HelperProcess::reapAndReport()
{
    stopTimer();

    if (! isRunning())
        return;

    if (! endsWithin (processHandle, kExitGraceMs))
        ::pidfd_send_signal (processHandle, SIGKILL, nullptr, 0);

    auto howItEnded = reap();

    if (killedAsHung)
        howItEnded << " (it read nothing for " << currentHangTimeoutMs() / 1000 << " s)";

    juce::Logger::writeToLog ("Levrin: the browser helper ended: " + howItEnded);

    if (eventReader.joinable())
        eventReader.join();

    sender.reset();
    closeChannels();

    // The owner may destroy this object from its handler: nothing of it is touched after.
    const auto onEnded = handlers->onEnded;
    onEnded();
}

juce::String HelperProcess::reap()
{
    siginfo_t info{};
    const auto reaped =
        ::waitid (kWaitForProcessHandle, static_cast<id_t> (processHandle), &info, WEXITED) == 0;
    closeIfOpen (processHandle);

    // A host that reaps every child itself may have taken the status first.
    return reaped ? describeEnd (info) : juce::String ("status unknown");
}

void HelperProcess::closeChannels()
{
    closeIfOpen (commandChannel);
    closeIfOpen (eventChannel);
}
} // namespace levrin::web
