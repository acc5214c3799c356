#pragma once

namespace levrin::web
{
/** How the helper program ends when it ends on its own, as the plug-in logs it. */
enum class HelperExitStatus
{
    quitAsAsked = 0,
    channelsMissing = 2,
    noDisplay = 3,
    /** A page's web process ended at every load: reloading it again would never end. */
    webProcessKeepsEnding = 5
};
} // namespace levrin::web
