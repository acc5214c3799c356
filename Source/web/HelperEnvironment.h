#pragma once

#include <string>
#include <vector>

namespace levrin::web
{
/** The environment the helper program starts with: the host's own, but where the session has
    no D-Bus bus that can be found (no address in the environment, no socket in the runtime
    folder). There GLib and libdbus would start a bus of their own for the helper's GTK and
    WebKit, by running dbus-launch, and the bus daemon would outlive the host; the helper is
    given an address of no transport instead, which both refuse at once. */
class HelperEnvironment
{
public:
    HelperEnvironment();

    /** The variables as "NAME=value", null-terminated, for the program's start. */
    char* const* get() noexcept { return pointers.data(); }

private:
    std::vector<std::string> variables;
    std::vector<char*> pointers;
};
} // namespace levrin::web
