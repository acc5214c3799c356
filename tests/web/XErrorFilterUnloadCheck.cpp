// Two copies of the X error filter installed on top of each other and unloaded in either order:
// every X error after each unload must still reach the handler the host installed first. A
// handler left pointing into an unloaded copy ends the process with SIGSEGV, so each order runs
// in a process of its own.
//
// Usage: LevrinXErrorFilterUnloadCheck <the filter's library>
#include <X11/Xlib.h>

#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
int errorsSeenByTheHost = 0;

int hostHandler (Display*, XErrorEvent*)
{
    ++errorsSeenByTheHost;
    return 0;
}

/** Raises an error as Xlib does: through the handler in force. Of a display none of the
    copies knows, so none may keep it from the host. */
void raiseError()
{
    const auto current = XSetErrorHandler (nullptr);
    XSetErrorHandler (current);

    static char otherDisplay;
    XErrorEvent error{};
    error.type = 0;
    error.display = reinterpret_cast<Display*> (&otherDisplay);
    current (error.display, &error);
}

/** Runs in a process of its own; exits 0 when the host saw every error. */
[[noreturn]] void loadBothThenUnload (const std::string copies[2], int firstUnloaded)
{
    XSetErrorHandler (hostHandler);
    void* loaded[2]{};

    for (int copy = 0; copy < 2; ++copy)
    {
        loaded[copy] = dlopen (copies[copy].c_str(), RTLD_NOW | RTLD_LOCAL);
        auto* install = loaded[copy] != nullptr
                            ? reinterpret_cast<void (*)()> (dlsym (loaded[copy], "levrinInstallXErrorFilter"))
                            : nullptr;
        if (install == nullptr)
        {
            std::fprintf (stderr, "cannot load %s: %s\n", copies[copy].c_str(), dlerror());
            _exit (2);
        }
        install();
    }

    raiseError();
    dlclose (loaded[firstUnloaded]);
    raiseError();
    dlclose (loaded[1 - firstUnloaded]);
    raiseError();
    _exit (errorsSeenByTheHost == 3 ? 0 : 1);
}

std::string describeEnd (int status)
{
    if (WIFSIGNALED (status))
        return "killed by signal " + std::to_string (WTERMSIG (status));

    return "exit status " + std::to_string (WEXITSTATUS (status));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <library>\n", argv[0]);
        return 2;
    }

    namespace fs = std::filesystem;
    const auto folder = fs::temp_directory_path() / ("levrin-x-error-filter-" + std::to_string (getpid()));
    fs::create_directories (folder);
    const std::string copies[2] = { (folder / "first.so").string(), (folder / "second.so").string() };

    for (const auto& copy : copies)
        fs::copy_file (argv[1], copy, fs::copy_options::overwrite_existing);

    auto failures = 0;

    for (const auto firstUnloaded : { 0, 1 })
    {
        const auto child = fork();

        if (child == 0)
            loadBothThenUnload (copies, firstUnloaded);

        int status = 0;
        waitpid (child, &status, 0);
        const auto passed = WIFEXITED (status) && WEXITSTATUS (status) == 0;
        failures += passed ? 0 : 1;
        std::printf ("%s copy unloaded first: %s (%s)\n", firstUnloaded == 0 ? "first" : "second",
                     passed ? "every error reached the host" : "FAILED", describeEnd (status).c_str());
        std::fflush (stdout);
    }

    fs::remove_all (folder);
    return failures == 0 ? 0 : 1;
}
