#include "WebHelper.h"

#include "web/ResourceOrigin.h"

#include <cerrno>
#include <csignal>
#include <glib-unix.h>
#include <sys/wait.h>
#include <unistd.h>

namespace levrin::web
{
namespace
{
// WebKit's processes end within milliseconds of being asked to; the helper does not wait for
// them beyond this before it exits.
constexpr gint64 kChildEndGraceUs = 1000 * 1000;
constexpr unsigned kChildPollIntervalUs = 5 * 1000;

bool isWholeProcessGroupOurs()
{
    return ::getpgrp() == ::getpid();
}

void collectChildrenUntil (gint64 deadlineUs)
{
    for (;;)
    {
        const auto child = ::waitpid (-1, nullptr, WNOHANG);

        if (child < 0 && errno == EINTR)
            continue;

        if (child < 0 || g_get_monotonic_time() > deadlineUs)
            return;

        if (child == 0)
            g_usleep (kChildPollIntervalUs);
    }
}
} // namespace

WebHelper::WebHelper (int commandChannelToUse, int eventChannelToUse)
    : commandChannel (commandChannelToUse)
    , eventChannel (eventChannelToUse)
{
    g_unix_fd_add (commandChannel, static_cast<GIOCondition> (G_IO_IN | G_IO_HUP | G_IO_ERR),
                   onCommandsReadable, this);
}

WebHelper::~WebHelper()
{
    if (renewalSource != 0)
        g_source_remove (renewalSource);

    views.clear();

    if (context != nullptr)
        g_object_unref (context);
}

HelperExitStatus WebHelper::run()
{
    gtk_main();
    views.clear();
    endWebKitProcesses();
    return exitStatus;
}

//==============================================================================
gboolean WebHelper::onCommandsReadable (gint, GIOCondition, gpointer self)
{
    auto& helper = *static_cast<WebHelper*> (self);

    if (helper.readCommands())
        return G_SOURCE_CONTINUE;

    helper.quit (HelperExitStatus::quitAsAsked);
    return G_SOURCE_REMOVE;
}

bool WebHelper::readCommands()
{
    char bytes[65536];
    const auto numRead = ::read (commandChannel, bytes, sizeof (bytes));

    if (numRead < 0 && errno == EINTR)
        return true;

    // The plug-in closed the channel or died: the helper must not outlive it.
    if (numRead <= 0)
        return false;

    commandReader.append (bytes, static_cast<std::size_t> (numRead));

    while (auto frame = commandReader.nextFrame())
    {
        if (frame->type == FrameType::quit)
            return false;

        handleCommand (*frame);
    }

    return ! commandReader.isCorrupt();
}

void WebHelper::handleCommand (const Frame& frame)
{
    if (frame.type == FrameType::createView)
    {
        createView (frame.view, frame.payload);
        return;
    }

    auto* view = findView (frame.view);

    if (view == nullptr)
    {
        // The plug-in asked of a view that is gone or never was: it still gets its answer.
        if (frame.type == FrameType::evaluateScript && frame.id != 0)
            send ({ FrameType::evaluationFailed, frame.id, "The view does not exist", frame.view });
        return;
    }

    switch (frame.type)
    {
        case FrameType::destroyView:
            views.erase (frame.view);
            break;
        case FrameType::goToUrl:
            view->goToUrl (frame.payload);
            break;
        case FrameType::evaluateScript:
            view->evaluateScript (frame.id, frame.payload);
            break;
        case FrameType::resourceFound:
            view->answerResourceRequest (frame.id, &frame.payload);
            break;
        case FrameType::resourceNotFound:
            view->answerResourceRequest (frame.id, nullptr);
            break;
        default:
            break;
    }
}

void WebHelper::send (const Frame& frame)
{
    frame.writeTo (eventChannel);
}

//==============================================================================
void WebHelper::createView (std::uint32_t viewId, const std::string& payload)
{
    const auto separator = payload.find ('\0');

    if (separator == std::string::npos || views.count (viewId) != 0)
        return;

    auto* related = findViewToShareProcessWith (viewId);
    auto* webContext = getContext (payload.substr (0, separator));

    views[viewId] = std::make_unique<HelperView> (
        viewId, webContext, related, payload.substr (separator + 1), [this] (Frame frame) { send (frame); },
        [this] { renewViewsSoon(); }, [this] { quit (HelperExitStatus::webProcessKeepsEnding); });
}

HelperView* WebHelper::findView (std::uint32_t viewId)
{
    const auto found = views.find (viewId);
    return found != views.end() ? found->second.get() : nullptr;
}

WebKitWebView* WebHelper::findViewToShareProcessWith (std::uint32_t viewId)
{
    // The owner was closed: a view whose web process runs takes its place.
    if (findView (processOwnerViewId) == nullptr)
        processOwnerViewId = findViewIdWithWebProcess().value_or (processOwnerViewId);

    // Once the owner's process has ended, a view that has not yet heard of the end looks as if
    // it had a process: none is trusted, and the next view made or renewed starts the process
    // that the others then share.
    auto* owner = findView (processOwnerViewId);
    if (owner != nullptr && ! owner->hasLostItsWebProcess())
        return owner->getWebView();

    processOwnerViewId = viewId;
    return nullptr;
}

std::optional<std::uint32_t> WebHelper::findViewIdWithWebProcess() const
{
    for (const auto& [viewId, view] : views)
        if (! view->hasLostItsWebProcess())
            return viewId;

    return std::nullopt;
}

void WebHelper::renewViewsSoon()
{
    // Every view of the ended process hears of it in turn, from a signal of its own web view:
    // renewing them all afterwards lets the first get a new process and the others share it.
    if (renewalSource == 0)
        renewalSource = g_idle_add (onRenewalDue, this);
}

gboolean WebHelper::onRenewalDue (gpointer self)
{
    auto& helper = *static_cast<WebHelper*> (self);
    helper.renewalSource = 0;

    // Views renewed share the process of a view made since the end where there is one, else the
    // first renewed starts one; views that hear of the end late join it in a round of their own.
    for (auto& [viewId, view] : helper.views)
        if (view->hasLostItsWebProcess())
            view->renewWebView (helper.findViewToShareProcessWith (viewId));

    return G_SOURCE_REMOVE;
}

WebKitWebContext* WebHelper::getContext (const std::string& dataFolder)
{
    if (context != nullptr)
        return context;

    auto* dataManager =
        dataFolder.empty()
            ? webkit_website_data_manager_new_ephemeral()
            : webkit_website_data_manager_new ("base-data-directory", dataFolder.c_str(),
                                               "base-cache-directory", dataFolder.c_str(), nullptr);
    context = webkit_web_context_new_with_website_data_manager (dataManager);
    g_object_unref (dataManager);

    webkit_web_context_register_uri_scheme (context, kResourceScheme, onResourceRequested, this, nullptr);
    auto* security = webkit_web_context_get_security_manager (context);
    webkit_security_manager_register_uri_scheme_as_secure (security, kResourceScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled (security, kResourceScheme);
    return context;
}

void WebHelper::onResourceRequested (WebKitURISchemeRequest* request, gpointer self)
{
    auto& helper = *static_cast<WebHelper*> (self);
    auto* requestingView = webkit_uri_scheme_request_get_web_view (request);

    for (auto& [viewId, view] : helper.views)
    {
        if (view->getWebView() == requestingView)
        {
            view->requestResource (request);
            return;
        }
    }

    GError* error = g_error_new_literal (G_IO_ERROR, G_IO_ERROR_CANCELLED, "The view is closing");
    webkit_uri_scheme_request_finish_error (request, error);
    g_error_free (error);
}

//==============================================================================
void WebHelper::quit (HelperExitStatus status)
{
    exitStatus = status;
    gtk_main_quit();
}

void WebHelper::endWebKitProcesses()
{
    if (context != nullptr)
    {
        g_object_unref (context);
        context = nullptr;
    }

    // WebKit's processes belong to this program's process group: asked to end now, none of them
    // lingers without its parent once this program has gone.
    if (! isWholeProcessGroupOurs())
        return;

    std::signal (SIGTERM, SIG_IGN);
    ::kill (0, SIGTERM);
    collectChildrenUntil (g_get_monotonic_time() + kChildEndGraceUs);
}
} // namespace levrin::web
