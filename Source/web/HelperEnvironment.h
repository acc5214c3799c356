#pragma once

#include <string>
#include <vector>

namespace levrin::web
{
/** The environment the helper program starts with: the host's own, with two changes.

    The helper must show its windows on the display the framework uses, which the host's DISPLAY
    may no longer name, or at all: a host may have emptied its environment. Where the framework's
    display is known, DISPLAY names it.

    Where the session has no D-Bus bus that can be found (no address in the environment, no
    socket in the runtime folder), GLib and libdbus would start a bus of their own for the
    helper's GTK and WebKit, by running dbus-launch, and the bus daemon would outlive the host;
    the helper is given an address of no transport instead, which both refuse at once. */
class HelperEnvironment
{
public:
    /** hostEnvironment is null-terminated, as environ is, or null (after clearenv, for one);
        frameworkDisplay is empty when not known. */
    HelperEnvironment (const char* const* hostEnvironment, const std::string& frameworkDisplay);

    /** The variables as "NAME=value", null-terminated, for the program's start. */
    char* const* get() noexcept { return pointers.data(); }

private:
    std::string valueOf (const std::string& name) const;
    void replace (const std::string& name, const std::string& value);
    bool sessionBusIsKnown() const;

    std::vector<std::string> variables;
    std::vector<char*> pointers;
};
} // namespace levrin::web
