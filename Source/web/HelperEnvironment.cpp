#include "HelperEnvironment.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

extern char** environ;

namespace levrin::web
{
namespace
{
constexpr const char* kSessionBusVariable = "DBUS_SESSION_BUS_ADDRESS";
constexpr const char* kNoSessionBus = "DBUS_SESSION_BUS_ADDRESS=disabled:";

bool isSetAndNotEmpty (const char* value)
{
    return value != nullptr && *value != 0;
}

bool sessionBusIsKnown()
{
    if (isSetAndNotEmpty (std::getenv (kSessionBusVariable)))
        return true;

    const auto* runtimeFolder = std::getenv ("XDG_RUNTIME_DIR");
    struct stat busSocket;
    return isSetAndNotEmpty (runtimeFolder) &&
           ::stat ((std::string (runtimeFolder) + "/bus").c_str(), &busSocket) == 0;
}

bool namesSessionBus (const std::string& variable)
{
    return variable.rfind (std::string (kSessionBusVariable) + "=", 0) == 0;
}
} // namespace

HelperEnvironment::HelperEnvironment()
{
    for (auto** variable = environ; *variable != nullptr; ++variable)
        variables.emplace_back (*variable);

    if (! sessionBusIsKnown())
    {
        // An empty address set in the environment would come first and count as none.
        variables.erase (std::remove_if (variables.begin(), variables.end(), namesSessionBus),
                         variables.end());
        variables.emplace_back (kNoSessionBus);
    }

    for (auto& variable : variables)
        pointers.push_back (variable.data());

    pointers.push_back (nullptr);
}
} // namespace levrin::web
