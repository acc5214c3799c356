#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <sys/types.h>

namespace levrin::web
{
/** A child process this process started and has not collected yet.

    Where the kernel allows it, the child is known by a process descriptor, which never names
    another process once the child is gone. Where process descriptors are refused (kernels
    before 5.3, seccomp profiles) or cannot be waited on (kernels before 5.4), the process id
    serves instead, with the same behaviour. The system calls are made directly, so the C
    library need not know them. */
class ChildProcessHandle
{
public:
    explicit ChildProcessHandle (pid_t child);
    ~ChildProcessHandle();

    ChildProcessHandle (ChildProcessHandle&& other) noexcept;
    ChildProcessHandle& operator= (ChildProcessHandle&& other) noexcept;

    pid_t getProcessId() const noexcept { return processId; }

    /** Kills the child, and the processes of the group it leads, if it leads one. */
    void kill() const;

    /** Collects the child without waiting: nothing while it runs, else how it ended. */
    std::optional<juce::String> tryCollect() const;

    /** The time the child's main thread has spent on a CPU, in nanoseconds, or nothing when it
        cannot be read. Any run of the thread advances it where the kernel keeps scheduler
        statistics; elsewhere it counts in clock ticks. A short read of /proc that never waits
        for the child. */
    std::optional<std::uint64_t> getMainThreadCpuTime() const;

private:
    /** False when the child has gone: collected already, by this process or by a host that
        collects every child. */
    bool sendKill() const;

    pid_t processId;
    int processDescriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (ChildProcessHandle)
};
} // namespace levrin::web
