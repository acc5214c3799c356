#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>
#include <vector>

namespace levrin::web::test
{
/** What /proc tells about one process: its name, parent and whether it still runs. */
struct ProcessInfo
{
    pid_t pid;
    pid_t parent;
    juce::String name;
    char state;
};

inline std::optional<ProcessInfo> readProcess (pid_t pid)
{
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    const auto nameStart = stat.indexOfChar ('(');
    const auto nameEnd = stat.lastIndexOfChar (')');

    if (nameStart < 0 || nameEnd < nameStart)
        return std::nullopt;

    const auto fields = juce::StringArray::fromTokens (stat.substring (nameEnd + 2), " ", "");
    return ProcessInfo{ pid, (pid_t) fields[1].getIntValue(), stat.substring (nameStart + 1, nameEnd),
                        fields[0][0] == 0 ? 'X' : (char) fields[0][0] };
}

inline std::vector<ProcessInfo> allProcesses()
{
    std::vector<ProcessInfo> processes;
    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
        if (entry.getFile().getFileName().containsOnly ("0123456789"))
            if (auto info = readProcess ((pid_t) entry.getFile().getFileName().getIntValue()))
                processes.push_back (*info);
    return processes;
}

/** Every process below pid, children first. */
inline std::vector<pid_t> descendantsOf (pid_t pid)
{
    const auto processes = allProcesses();
    std::vector<pid_t> found{ pid };

    for (std::size_t index = 0; index < found.size(); ++index)
        for (const auto& process : processes)
            if (process.parent == found[index] && process.state != 'Z')
                found.push_back (process.pid);

    found.erase (found.begin());
    return found;
}

/** The running children of pid with the given name. */
inline std::vector<pid_t> childrenNamed (pid_t pid, const juce::String& name)
{
    std::vector<pid_t> children;
    for (const auto& process : allProcesses())
        if (process.parent == pid && process.name == name && process.state != 'Z')
            children.push_back (process.pid);
    return children;
}

/** The running processes below pid with the given program name; the kernel keeps only the
    name's first 15 characters. */
inline std::vector<pid_t> descendantsNamed (pid_t pid, const juce::String& name)
{
    std::vector<pid_t> found;
    for (const auto descendant : descendantsOf (pid))
        if (const auto info = readProcess (descendant);
            info.has_value() && info->name == name.substring (0, 15))
            found.push_back (descendant);
    return found;
}

/** Gone, or a zombie that only waits for its parent to collect it. */
inline bool hasEnded (pid_t pid)
{
    const auto info = readProcess (pid);
    return ! info.has_value() || info->state == 'Z' || info->state == 'X';
}
} // namespace levrin::web::test
