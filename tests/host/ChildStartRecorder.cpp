// Preloaded into the probe host: every child that the probe's own process starts, by fork or by
// posix_spawn, is written as a line to the file LEVRIN_CHILD_START_LOG names ("fork", or the
// program's path), before it starts. Programs that the probe starts inherit the library and
// record nothing.

#include <dlfcn.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr const char* kProbeName = "LevrinPluginLoadProbe";

using ForkFunction = pid_t();
using SpawnFunction = int (pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                           char* const[], char* const[]);

template <typename Function> Function* next (const char* name)
{
    return reinterpret_cast<Function*> (dlsym (RTLD_NEXT, name));
}

void record (const char* what)
{
    const char* logPath = std::getenv ("LEVRIN_CHILD_START_LOG");

    if (logPath == nullptr || std::strcmp (program_invocation_short_name, kProbeName) != 0)
        return;

    if (auto* log = std::fopen (logPath, "a"))
    {
        std::fprintf (log, "%s\n", what);
        std::fclose (log);
    }
}
} // namespace

extern "C" pid_t fork()
{
    static auto* const nextFork = next<ForkFunction> ("fork");
    record ("fork");
    return nextFork();
}

extern "C" pid_t vfork()
{
    // The child of a vfork shares this stack: it is started by fork instead.
    static auto* const nextFork = next<ForkFunction> ("fork");
    record ("fork");
    return nextFork();
}

extern "C" int posix_spawn (pid_t* processId, const char* path, const posix_spawn_file_actions_t* actions,
                            const posix_spawnattr_t* attributes, char* const arguments[],
                            char* const environment[])
{
    static auto* const nextSpawn = next<SpawnFunction> ("posix_spawn");
    record (path);
    return nextSpawn (processId, path, actions, attributes, arguments, environment);
}

extern "C" int posix_spawnp (pid_t* processId, const char* file, const posix_spawn_file_actions_t* actions,
                             const posix_spawnattr_t* attributes, char* const arguments[],
                             char* const environment[])
{
    static auto* const nextSpawn = next<SpawnFunction> ("posix_spawnp");
    record (file);
    return nextSpawn (processId, file, actions, attributes, arguments, environment);
}
