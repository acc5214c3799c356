#include "HelperProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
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
constexpr int kExitWaitMilliseconds = 2000;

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
} // namespace

HelperProcess::HelperProcess (const juce::File& program, FrameHandler onFrame)
    : frameHandler (std::make_shared<FrameHandler> (std::move (onFrame)))
{
    if (! start (program))
    {
        juce::Logger::writeToLog ("Levrin: the browser helper could not be started: " +
                                  program.getFullPathName());
        closeIfOpen (commandChannel);
        closeIfOpen (eventChannel);
        return;
    }

    eventReader =
        std::thread ([this, handler = std::weak_ptr<FrameHandler> (frameHandler)] { readEvents (handler); });
}

HelperProcess::~HelperProcess()
{
    // Frames still queued for the message thread find no handler from here on.
    frameHandler.reset();

    if (isRunning())
    {
        send ({ FrameType::quit, 0, {} });
        closeIfOpen (commandChannel);
        waitForExit();
    }

    if (eventChannel >= 0)
        ::shutdown (eventChannel, SHUT_RDWR);

    if (eventReader.joinable())
        eventReader.join();

    closeIfOpen (eventChannel);
}

void HelperProcess::send (const Frame& frame)
{
    if (commandChannel >= 0)
        frame.writeTo (commandChannel);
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
    const auto result = ::posix_spawn (&processId, path.c_str(), &actions, &attributes, arguments, environ);

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    ::close (helperCommandEnd);
    ::close (helperEventEnd);

    if (result != 0)
        processId = -1;

    return result == 0;
}

void HelperProcess::readEvents (const std::weak_ptr<FrameHandler>& handler)
{
    FrameReader reader;
    char bytes[65536];

    for (;;)
    {
        const auto numRead = ::read (eventChannel, bytes, sizeof (bytes));

        if (numRead < 0 && errno == EINTR)
            continue;

        if (numRead <= 0)
            return;

        reader.append (bytes, static_cast<std::size_t> (numRead));

        while (auto frame = reader.nextFrame())
            juce::MessageManager::callAsync (
                [handler, received = std::move (*frame)]
                {
                    if (auto liveHandler = handler.lock())
                        (*liveHandler) (received);
                });

        if (reader.isCorrupt())
            return;
    }
}

void HelperProcess::waitForExit()
{
    const auto deadline = juce::Time::getMillisecondCounter() + kExitWaitMilliseconds;

    while (::waitpid (processId, nullptr, WNOHANG) == 0)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            ::kill (processId, SIGKILL);
            ::waitpid (processId, nullptr, 0);
            break;
        }

        juce::Thread::sleep (5);
    }

    processId = -1;
}
} // namespace levrin::web
