// Preloaded into the probe host, and so into every program the host starts: the gsettings
// program, by whatever path it is started, answers only after LEVRIN_GSETTINGS_DELAY_MS
// milliseconds, as it does on a loaded machine. Every other program is left alone.

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
__attribute__ ((constructor)) void delayTheGsettingsProgram()
{
    const char* delayMilliseconds = std::getenv ("LEVRIN_GSETTINGS_DELAY_MS");

    if (delayMilliseconds != nullptr && std::strcmp (program_invocation_short_name, "gsettings") == 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (std::atoi (delayMilliseconds)));
}
} // namespace
