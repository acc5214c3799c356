// Preloaded into the probe host, and so into every program the host starts: the programs the
// framework asks for the desktop's settings, gsettings and dconf, answer only after
// LEVRIN_DESKTOP_QUERY_DELAY_MS milliseconds, by whatever path they are started, as they do on a
// loaded machine. Every other program is left alone.
//
// The framework asks dconf only where /usr/bin/dconf exists, and Debian installs none: that path
// is made to exist, and starting it starts a stand-in that prints nothing, as dconf does for a key
// never set. Still called dconf by the framework's argv[0], the stand-in is delayed like the
// program and takes its name in the process list.

#include <dlfcn.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
constexpr const char* kDconfPath = "/usr/bin/dconf";
constexpr const char* kDconfStandIn = "/usr/bin/true";

using AccessFunction = int (const char*, int);
using ExecvpFunction = int (const char*, char* const[]);

// Looked up when the library is loaded: the framework starts a program from a child forked off a
// process of many threads, where a lookup could wait for a lock that a thread left behind holds.
// A call made before then, from another library's start-up (the web helper's crashed on one), looks
// it up itself.
AccessFunction* nextAccess = nullptr;
ExecvpFunction* nextExecvp = nullptr;

template <typename Function> Function* next (Function*& found, const char* name)
{
    if (found == nullptr)
        found = reinterpret_cast<Function*> (dlsym (RTLD_NEXT, name));

    return found;
}

const char* throughStandIn (const char* path)
{
    return std::strcmp (path, kDconfPath) == 0 ? kDconfStandIn : path;
}

bool isDesktopQueryProgram()
{
    return std::strcmp (program_invocation_short_name, "gsettings") == 0 ||
           std::strcmp (program_invocation_short_name, "dconf") == 0;
}

__attribute__ ((constructor)) void slowDownDesktopQueries()
{
    next (nextAccess, "access");
    next (nextExecvp, "execvp");

    const char* delayMilliseconds = std::getenv ("LEVRIN_DESKTOP_QUERY_DELAY_MS");

    if (delayMilliseconds != nullptr && isDesktopQueryProgram())
    {
        prctl (PR_SET_NAME, program_invocation_short_name);
        std::this_thread::sleep_for (std::chrono::milliseconds (std::atoi (delayMilliseconds)));
    }
}
} // namespace

extern "C" int access (const char* path, int mode)
{
    return next (nextAccess, "access") (throughStandIn (path), mode);
}

extern "C" int execvp (const char* file, char* const argv[])
{
    return next (nextExecvp, "execvp") (throughStandIn (file), argv);
}
