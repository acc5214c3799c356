/*
 * Copies the host's variables, then rewrites DISPLAY and the D-Bus session address where needed.
 * The pointer array is built only after the last change, because growing or erasing the vector may
 * move the strings and invalidate pointers into them.
 */
#include "HelperEnvironment.h"

#include <algorithm>
#include <sys/stat.h>

namespace levrin::web
{
namespace
{
constexpr const char* kSessionBusVariable = "DBUS_SESSION_BUS_ADDRESS";
constexpr const char* kNoSessionBus = "disabled:";

// For name "A", "A=1" and "A=" match, while "AB=1" and a bare "A" do not.
bool names (const std::string& variable, const std::string& name)
{
    return variable.size() > name.size() && variable.compare (0, name.size(), name) == 0 &&
           variable[name.size()] == '=';
}
} // namespace

HelperEnvironment::HelperEnvironment (const char* const* hostEnvironment, const std::string& frameworkDisplay)
{
    // A null host environment leaves the list empty, so only the replaced variables are passed on.
    for (auto* const* variable = hostEnvironment; variable != nullptr && *variable != nullptr; ++variable)
        variables.emplace_back (*variable);

    if (! frameworkDisplay.empty())
        replace ("DISPLAY", frameworkDisplay);

    // Checked on the copied variables, so the host's own address or runtime-folder socket counts
    // as known.
    if (! sessionBusIsKnown())
        replace (kSessionBusVariable, kNoSessionBus);

    for (auto& variable : variables)
        pointers.push_back (variable.data());

    pointers.push_back (nullptr);
}

std::string HelperEnvironment::valueOf (const std::string& name) const
{
    // The first of several with one name counts, as in the C library's getenv.
    const auto found =
        std::find_if (variables.begin(), variables.end(),
                      [&name] (const std::string& variable) { return names (variable, name); });
    return found != variables.end() ? found->substr (name.size() + 1) : std::string();
}

void HelperEnvironment::replace (const std::string& name, const std::string& value)
{
    // Removes every entry with that name, duplicates included, and appends the single new one at
    // the end.
    variables.erase (std::remove_if (variables.begin(), variables.end(),
                                     [&name] (const std::string& variable)
                                     { return names (variable, name); }),
                     variables.end());
    variables.push_back (name + "=" + value);
}

bool HelperEnvironment::sessionBusIsKnown() const
{
    if (! valueOf (kSessionBusVariable).empty())
        return true;

    const auto runtimeFolder = valueOf ("XDG_RUNTIME_DIR");
    struct stat busSocket;
    // Only the existence of the runtime folder's bus entry is checked, by stat; nothing connects
    // to it.
    return ! runtimeFolder.empty() && ::stat ((runtimeFolder + "/bus").c_str(), &busSocket) == 0;
}
} // namespace levrin::web
