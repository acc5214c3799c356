#include "ChildProcessHandle.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace levrin::web
{
namespace
{
// waitid's id type for a process descriptor (P_PIDFD), which the C library's headers lack.
constexpr auto kWaitForProcessDescriptor = static_cast<idtype_t> (3);

bool isRefused (int error)
{
    return error == ENOSYS || error == EPERM;
}

juce::String describeEnd (const siginfo_t& info)
{
    if (info.si_code == CLD_EXITED)
        return "exit status " + juce::String (info.si_status);

    return "signal " + juce::String (info.si_status);
}

/** waitid without waiting: 0 with si_pid 0 while the child runs. */
int waitWithoutBlocking (idtype_t idType, id_t id, siginfo_t& info)
{
    info = {};
    return ::waitid (idType, id, &info, WEXITED | WNOHANG);
}

/** The start of a small file of /proc, or nothing when it cannot be read. */
std::optional<std::string> readProcFile (const std::string& path)
{
    const auto file = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);

    if (file < 0)
        return std::nullopt;

    char text[1024];
    const auto length = ::read (file, text, sizeof (text) - 1);
    ::close (file);

    if (length <= 0)
        return std::nullopt;

    return std::string (text, static_cast<std::size_t> (length));
}

/** A thread's time on a CPU in nanoseconds, the first field of its schedstat, which kernels
    built without scheduler statistics lack. */
std::optional<std::uint64_t> readRunTimeFromSchedStat (const std::string& path)
{
    const auto text = readProcFile (path);
    unsigned long long nanoseconds = 0;

    if (! text.has_value() || std::sscanf (text->c_str(), "%llu", &nanoseconds) != 1)
        return std::nullopt;

    return static_cast<std::uint64_t> (nanoseconds);
}

/** A thread's user and system time in clock ticks, the 14th and 15th fields of its stat. */
std::optional<std::uint64_t> readCpuTicksFromStat (const std::string& path)
{
    const auto text = readProcFile (path);

    // The program's name, in parentheses, may hold spaces and parentheses: the fields are
    // counted from its end.
    const auto nameEnd = text.has_value() ? text->rfind (')') : std::string::npos;
    unsigned long long userTicks = 0;
    unsigned long long systemTicks = 0;

    if (nameEnd == std::string::npos ||
        std::sscanf (text->c_str() + nameEnd + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu",
                     &userTicks, &systemTicks) != 2)
        return std::nullopt;

    return static_cast<std::uint64_t> (userTicks + systemTicks);
}
} // namespace

ChildProcessHandle::ChildProcessHandle (pid_t child)
    : processId (child)
    , processDescriptor (static_cast<int> (::syscall (SYS_pidfd_open, child, 0)))
{
}

ChildProcessHandle::~ChildProcessHandle()
{
    if (processDescriptor >= 0)
        ::close (processDescriptor);
}

ChildProcessHandle::ChildProcessHandle (ChildProcessHandle&& other) noexcept
    : processId (other.processId)
    , processDescriptor (std::exchange (other.processDescriptor, -1))
{
}

ChildProcessHandle& ChildProcessHandle::operator= (ChildProcessHandle&& other) noexcept
{
    std::swap (processId, other.processId);
    std::swap (processDescriptor, other.processDescriptor);
    return *this;
}

void ChildProcessHandle::kill() const
{
    if (! sendKill())
        return;

    // The child is not collected yet, so its id names no group but the one it leads, if it does:
    // the processes it started there end with it, and no other.
    ::kill (-processId, SIGKILL);
}

bool ChildProcessHandle::sendKill() const
{
    if (processDescriptor >= 0)
    {
        if (::syscall (SYS_pidfd_send_signal, processDescriptor, SIGKILL, nullptr, 0) == 0)
            return true;

        if (! isRefused (errno))
            return false;
    }

    // Safe by id: until it is collected, the child's id names no other process.
    return ::kill (processId, SIGKILL) == 0;
}

std::optional<juce::String> ChildProcessHandle::tryCollect() const
{
    siginfo_t info;
    auto result = processDescriptor >= 0 ? waitWithoutBlocking (kWaitForProcessDescriptor,
                                                                static_cast<id_t> (processDescriptor), info)
                                         : -1;

    // Kernels before 5.4 do not know the id type of a process descriptor.
    if (processDescriptor < 0 || (result != 0 && (errno == EINVAL || isRefused (errno))))
        result = waitWithoutBlocking (P_PID, static_cast<id_t> (processId), info);

    if (result == 0)
        return info.si_pid == 0 ? std::nullopt : std::optional<juce::String> (describeEnd (info));

    if (errno == EINTR)
        return std::nullopt;

    // A host that collects every child itself may have taken the status first.
    return juce::String ("status unknown");
}

std::optional<std::uint64_t> ChildProcessHandle::getMainThreadCpuTime() const
{
    // Until it is collected, the child's id names no other process; its main thread has the
    // same id.
    const auto id = std::to_string (processId);
    const auto thread = "/proc/" + id + "/task/" + id;

    if (const auto nanoseconds = readRunTimeFromSchedStat (thread + "/schedstat"))
        return nanoseconds;

    if (const auto ticks = readCpuTicksFromStat (thread + "/stat"))
        return *ticks * static_cast<std::uint64_t> (1000000000 / ::sysconf (_SC_CLK_TCK));

    return std::nullopt;
}
} // namespace levrin::web
