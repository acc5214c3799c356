#include "HelperProcess.h"

#include "FrameworkDisplay.h"
#include "HelperEnvironment.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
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
// Also how often bytes the helper's channel did not take at once are offered again.
constexpr int kStallCheckIntervalMs = 100;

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
        reportFailedStart (program);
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

    // After a failed start or a seen end, nothing of the helper is left here.
    if (! isRunning())
        return;

    askToQuit();
    letGo (nullptr);
}

void HelperProcess::send (const Frame& frame, Delivery delivery)
{
    if (! isRunning() || sender == nullptr)
        return;

    // Whether a stalled helper is hung is judged on the timer.
    if (sender->send (frame, delivery, now()) == FrameSender::Outcome::overflowed)
        killAsHung (currentHangTimeoutMs());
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

    // The host may block or catch signals; the helper starts with the defaults. It leads a process
    // group of its own, which holds WebKit's processes too and nothing of the host's, so that they
    // can be ended together: by the helper as it exits, or with it when it is killed.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t signals;
    sigemptyset (&signals);
    posix_spawnattr_setsigmask (&attributes, &signals);
    sigfillset (&signals);
    posix_spawnattr_setsigdefault (&attributes, &signals);
    posix_spawnattr_setpgroup (&attributes, 0);
    posix_spawnattr_setflags (&attributes,
                              POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    const auto path = program.getFullPathName().toStdString();
    char* const arguments[] = { const_cast<char*> (path.c_str()), nullptr };
    pid_t processId = -1;
    HelperEnvironment environment (environ, getFrameworkDisplayName());
    const auto result =
        ::posix_spawn (&processId, path.c_str(), &actions, &attributes, arguments, environment.get());

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    ::close (helperCommandEnd);
    ::close (helperEventEnd);

    if (result != 0)
        return false;

    process.emplace (processId);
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
        [this, weakHandlers, streamGarbled = reader.isCorrupt()]
        {
            if (auto liveHandlers = weakHandlers.lock())
                collectEnd (streamGarbled);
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
    const auto nowMs = now();
    const auto stalled = sender->stalledFor (nowMs);

    if (! stalled.has_value())
    {
        helperActivity.forget();
        return;
    }

    // A helper kept from its channel by work, however slowly a loaded machine lets it run, is
    // not hung; a stopped or deadlocked one does no work.
    const auto idle = helperActivity.idleFor (process->getMainThreadCpuTime(), nowMs);

    if (idle >= currentHangTimeoutMs())
        killAsHung (currentHangTimeoutMs());
    else if (*stalled >= kWorkingHangTimeoutMs)
        killAsHung (kWorkingHangTimeoutMs);
}

int HelperProcess::currentHangTimeoutMs() const noexcept
{
    return heardFromHelper ? kHangTimeoutMs : kStartTimeoutMs;
}

void HelperProcess::killAsHung (int afterMs)
{
    stopTimer();

    if (! isRunning() || killedAsHungAfterMs.has_value())
        return;

    // Its channel closes with it, and the reader reports the end as for any other.
    killedAsHungAfterMs = afterMs;
    process->kill();
}

void HelperProcess::askToQuit()
{
    // The helper also quits once its command channel is closed and read to the end.
    sender->send ({ FrameType::quit, 0, {} }, Delivery::queueWhenBusy, now());
    ::shutdown (commandChannel, SHUT_WR);
}

void HelperProcess::collectEnd (bool streamGarbled)
{
    stopTimer();

    if (! isRunning())
        return;

    if (streamGarbled)
        askToQuit();

    const auto hangNote =
        killedAsHungAfterMs.has_value()
            ? juce::String (" (it read nothing for ") + juce::String (*killedAsHungAfterMs / 1000) + " s)"
            : juce::String();

    // The owner may destroy this object from its handler: nothing of it is touched after.
    letGo (
        [weakHandlers = std::weak_ptr<Handlers> (handlers), hangNote] (const juce::String& howItEnded)
        {
            if (auto liveHandlers = weakHandlers.lock())
            {
                juce::Logger::writeToLog ("Levrin: the browser helper ended: " + howItEnded + hangNote);
                liveHandlers->onEnded();
            }
        });
}

void HelperProcess::letGo (ChildReaper::EndHandler onCollected)
{
    stopReadingEvents();
    sender.reset();
    closeChannels();

    auto helper = std::move (*process);
    process.reset();
    ChildReaper::getInstance()->collect (std::move (helper), std::move (onCollected));
}

void HelperProcess::reportFailedStart (const juce::File& program)
{
    juce::Logger::writeToLog ("Levrin: the browser helper could not be started: " +
                              program.getFullPathName());
    closeChannels();

    // Reported as an end, so the owner retries as it would after one.
    juce::MessageManager::callAsync (
        [weakHandlers = std::weak_ptr<Handlers> (handlers)]
        {
            if (auto liveHandlers = weakHandlers.lock())
                liveHandlers->onEnded();
        });
}

void HelperProcess::stopReadingEvents()
{
    // Wakes a reader blocked on the channel, so joining it never waits for the helper.
    if (eventChannel >= 0)
        ::shutdown (eventChannel, SHUT_RDWR);

    if (eventReader.joinable())
        eventReader.join();
}

void HelperProcess::closeChannels()
{
    closeIfOpen (commandChannel);
    closeIfOpen (eventChannel);
}
} // namespace levrin::web
