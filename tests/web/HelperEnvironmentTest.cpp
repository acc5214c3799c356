// The helper's environment: the host's, with DISPLAY naming the framework's display and a bus
// address that refuses at once where the session has no bus, whatever the host's environment
// holds, an emptied one included.
#include "web/HelperEnvironment.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace levrin::web
{
namespace
{
// Walks the null-terminated array from get() and sorts it, so the comparison ignores the order in
// which the environment lists its variables.
std::vector<std::string> variablesOf (HelperEnvironment& environment)
{
    std::vector<std::string> variables;
    for (auto* const* variable = environment.get(); *variable != nullptr; ++variable)
        variables.emplace_back (*variable);

    std::sort (variables.begin(), variables.end());
    return variables;
}
} // namespace

TEST (HelperEnvironment, NamesTheFrameworksDisplayAndRefusesAMissingBus)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> host;
        std::string frameworkDisplay;
        std::vector<std::string> expected;
    };

    // Together these show that duplicate DISPLAY entries collapse into the framework's one, that
    // an empty framework display keeps the host's DISPLAY, that an empty bus address is replaced,
    // and that DISPLAYS is not taken for DISPLAY.
    const Case cases[] = {
        { "emptied by the host", {}, ":93", { "DBUS_SESSION_BUS_ADDRESS=disabled:", "DISPLAY=:93" } },
        { "emptied, no display known yet", {}, "", { "DBUS_SESSION_BUS_ADDRESS=disabled:" } },
        { "DISPLAY changed since the framework connected",
          { "HOME=/home/u", "DISPLAY=:5", "DISPLAY=:6", "DBUS_SESSION_BUS_ADDRESS=unix:path=/b" },
          ":93",
          { "DBUS_SESSION_BUS_ADDRESS=unix:path=/b", "DISPLAY=:93", "HOME=/home/u" } },
        { "no display known yet",
          { "DISPLAY=:5", "DBUS_SESSION_BUS_ADDRESS=unix:path=/b" },
          "",
          { "DBUS_SESSION_BUS_ADDRESS=unix:path=/b", "DISPLAY=:5" } },
        { "an empty bus address counts as none",
          { "DBUS_SESSION_BUS_ADDRESS=", "DISPLAYS=kept" },
          ":0",
          { "DBUS_SESSION_BUS_ADDRESS=disabled:", "DISPLAY=:0", "DISPLAYS=kept" } },
    };

    for (const auto& c : cases)
    {
        auto host = c.host;
        host.push_back (nullptr);
        // An empty host list is passed as a null environment, as a host that emptied it would;
        // otherwise the copy with its terminating null is passed.
        HelperEnvironment environment (c.host.empty() ? nullptr : host.data(), c.frameworkDisplay);
        EXPECT_EQ (variablesOf (environment), c.expected) << c.what;
    }
}
} // namespace levrin::web
