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
    if (processDescriptor >= 0 &&
        (::syscall (SYS_pidfd_send_signal, processDescriptor, SIGKILL, nullptr, 0) == 0 ||
         ! isRefused (errno)))
        return;

    // Safe by id: until it is collected, the child's id names no other process.
    ::kill (processId, SIGKILL);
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
    const auto path = "/proc/" + id + "/task/" + id + "/stat";
    const auto file = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);

    if (file < 0)
        return std::nullopt;

    char line[1024];
    const auto length = ::read (file, line, sizeof (line) - 1);
    ::close (file);

    if (length <= 0)
        return std::nullopt;

    line[length] = '\0';

    // The program's name, in parentheses, may hold spaces and parentheses: the fields are
    // counted from its end. User and system time are the 14th and 15th.
    const auto* afterName = std::strrchr (line, ')');
    unsigned long long userTime = 0;
    unsigned long long systemTime = 0;

    if (afterName == nullptr ||
        std::sscanf (afterName + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &userTime,
                     &systemTime) != 2)
        return std::nullopt;

    return static_cast<std::uint64_t> (userTime + systemTime);
}
} // namespace levrin::web
