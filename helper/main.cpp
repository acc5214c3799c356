#include "WebHelper.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Fixed descriptors that the plug-in hands over when it starts this program.
constexpr int kCommandChannel = 3;
constexpr int kEventChannel = 4;

// WebKit starts processes of its own; they must not hold the plug-in's channels open,
// or the plug-in could not see this program end.
void keepChannelsFromChildren()
{
    for (const auto channel : { kCommandChannel, kEventChannel })
        ::fcntl (channel, F_SETFD, ::fcntl (channel, F_GETFD) | FD_CLOEXEC);
}
} // namespace

int main (int argc, char** argv)
{
    if (::fcntl (kCommandChannel, F_GETFD) < 0 || ::fcntl (kEventChannel, F_GETFD) < 0)
        return static_cast<int> (levrin::web::HelperExitStatus::channelsMissing);

    keepChannelsFromChildren();
    std::signal (SIGPIPE, SIG_IGN);

    // The plug-in embeds the views through XEmbed, which only X11 offers.
    gdk_set_allowed_backends ("x11");

    if (! gtk_init_check (&argc, &argv))
        return static_cast<int> (levrin::web::HelperExitStatus::noDisplay);

    levrin::web::WebHelper helper (kCommandChannel, kEventChannel);
    return static_cast<int> (helper.run());
}
