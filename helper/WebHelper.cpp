#include "WebHelper.h"

#include "web/ResourceOrigin.h"

#include <cerrno>
#include <glib-unix.h>
#include <gtk/gtkx.h>
#include <string>
#include <unistd.h>

namespace levrin::web
{
namespace
{
constexpr const char* kMessageHandlerName = "__JUCE__";

// Everything the page loads comes from its own origin; inline code and data URLs stay
// allowed because the page's own markup may use them.
constexpr const char* kContentSecurityPolicy = "default-src 'self' data: blob: 'unsafe-inline'";

struct PendingAnswer
{
    WebHelper* helper;
    std::uint32_t answerId;
};

bool isOwnOrigin (const char* uri)
{
    return uri != nullptr && std::string (uri).rfind (kResourceRoot, 0) == 0;
}

std::string scriptValueAsJson (JSCValue* value)
{
    if (value == nullptr || jsc_value_is_undefined (value))
        return "null";

    gchar* json = jsc_value_to_json (value, 0);
    std::string text = json != nullptr ? json : "null";
    g_free (json);
    return text;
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
    failPendingRequests();

    if (plug != nullptr)
        gtk_widget_destroy (plug);
}

void WebHelper::run()
{
    gtk_main();
}

//==============================================================================
gboolean WebHelper::onCommandsReadable (gint, GIOCondition, gpointer self)
{
    if (static_cast<WebHelper*> (self)->readCommands())
        return G_SOURCE_CONTINUE;

    gtk_main_quit();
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
    switch (frame.type)
    {
        case FrameType::initialise:
        {
            const auto separator = frame.payload.find ('\0');
            if (separator != std::string::npos && view == nullptr)
                createView (frame.payload.substr (0, separator), frame.payload.substr (separator + 1));
            break;
        }
        case FrameType::goToUrl:
            goToUrl (frame.payload);
            break;
        case FrameType::evaluateScript:
            evaluateScript (frame.id, frame.payload);
            break;
        case FrameType::resourceFound:
            answerResourceRequest (frame.id, &frame.payload);
            break;
        case FrameType::resourceNotFound:
            answerResourceRequest (frame.id, nullptr);
            break;
        default:
            break;
    }
}

void WebHelper::send (FrameType type, std::uint32_t id, std::string payload)
{
    Frame{ type, id, std::move (payload) }.writeTo (eventChannel);
}

//==============================================================================
void WebHelper::createView (const std::string& dataFolder, const std::string& documentStartScript)
{
    auto* dataManager =
        dataFolder.empty()
            ? webkit_website_data_manager_new_ephemeral()
            : webkit_website_data_manager_new ("base-data-directory", dataFolder.c_str(),
                                               "base-cache-directory", dataFolder.c_str(), nullptr);
    auto* context = webkit_web_context_new_with_website_data_manager (dataManager);
    g_object_unref (dataManager);

    webkit_web_context_register_uri_scheme (context, kResourceScheme, onResourceRequested, this, nullptr);
    auto* security = webkit_web_context_get_security_manager (context);
    webkit_security_manager_register_uri_scheme_as_secure (security, kResourceScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled (security, kResourceScheme);

    auto* contentManager = webkit_user_content_manager_new();
    g_signal_connect (contentManager,
                      (std::string ("script-message-received::") + kMessageHandlerName).c_str(),
                      G_CALLBACK (onScriptMessage), this);
    webkit_user_content_manager_register_script_message_handler (contentManager, kMessageHandlerName);

    if (! documentStartScript.empty())
    {
        auto* script =
            webkit_user_script_new (documentStartScript.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script (contentManager, script);
        webkit_user_script_unref (script);
    }

    auto* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy (settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_javascript_can_open_windows_automatically (settings, FALSE);
    webkit_settings_set_enable_developer_extras (settings, FALSE);

    view =
        WEBKIT_WEB_VIEW (g_object_new (WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                       contentManager, "settings", settings, nullptr));
    g_object_unref (settings);
    g_object_unref (contentManager);
    g_object_unref (context);

    g_signal_connect (view, "decide-policy", G_CALLBACK (onDecidePolicy), this);
    g_signal_connect (view, "create", G_CALLBACK (onCreateWindow), this);
    g_signal_connect (view, "load-changed", G_CALLBACK (onLoadChanged), this);
    g_signal_connect (view, "load-failed", G_CALLBACK (onLoadFailed), this);
    g_signal_connect (view, "web-process-terminated", G_CALLBACK (onWebProcessTerminated), nullptr);

    plug = gtk_plug_new (0);
    // The plug-in's window may go before this program does; the page stays loaded until quit.
    g_signal_connect (plug, "delete-event", G_CALLBACK (gtk_true), nullptr);
    g_signal_connect (plug, "destroy", G_CALLBACK (gtk_widget_destroyed), &plug);
    gtk_container_add (GTK_CONTAINER (plug), GTK_WIDGET (view));
    gtk_widget_show_all (plug);

    send (FrameType::windowCreated, 0, std::to_string (gtk_plug_get_id (GTK_PLUG (plug))));
}

void WebHelper::goToUrl (const std::string& url)
{
    if (view != nullptr && isOwnOrigin (url.c_str()))
        webkit_web_view_load_uri (view, url.c_str());
}

void WebHelper::evaluateScript (std::uint32_t answerId, const std::string& script)
{
    if (view == nullptr)
    {
        if (answerId != 0)
            send (FrameType::evaluationFailed, answerId, "The view does not exist");
        return;
    }

    if (answerId == 0)
    {
        webkit_web_view_evaluate_javascript (view, script.data(), static_cast<gssize> (script.size()),
                                             nullptr, nullptr, nullptr, nullptr, nullptr);
        return;
    }

    webkit_web_view_evaluate_javascript (view, script.data(), static_cast<gssize> (script.size()), nullptr,
                                         nullptr, nullptr, onScriptEvaluated,
                                         new PendingAnswer{ this, answerId });
}

void WebHelper::onScriptEvaluated (GObject* view, GAsyncResult* result, gpointer pendingAnswer)
{
    const auto answer = *static_cast<PendingAnswer*> (pendingAnswer);
    delete static_cast<PendingAnswer*> (pendingAnswer);

    GError* error = nullptr;
    auto* value = webkit_web_view_evaluate_javascript_finish (WEBKIT_WEB_VIEW (view), result, &error);

    if (value == nullptr)
    {
        answer.helper->send (FrameType::evaluationFailed, answer.answerId,
                             error != nullptr ? error->message : "Evaluation failed");
        g_clear_error (&error);
        return;
    }

    answer.helper->send (FrameType::evaluationSucceeded, answer.answerId, scriptValueAsJson (value));
    g_object_unref (value);
}

//==============================================================================
void WebHelper::onResourceRequested (WebKitURISchemeRequest* request, gpointer self)
{
    auto& helper = *static_cast<WebHelper*> (self);
    const auto* uri = webkit_uri_scheme_request_get_uri (request);

    if (! isOwnOrigin (uri))
    {
        GError* error =
            g_error_new_literal (G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "Not the resource origin");
        webkit_uri_scheme_request_finish_error (request, error);
        g_error_free (error);
        return;
    }

    const auto requestId = helper.nextRequestId++;
    helper.pendingRequests[requestId] = WEBKIT_URI_SCHEME_REQUEST (g_object_ref (request));
    // The path keeps its leading slash: the root itself is "/".
    helper.send (FrameType::resourceRequested, requestId,
                 std::string (uri + std::string (kResourceRoot).size() - 1));
}

void WebHelper::answerResourceRequest (std::uint32_t requestId, const std::string* mimeTypeAndBytes)
{
    const auto pending = pendingRequests.find (requestId);
    if (pending == pendingRequests.end())
        return;

    auto* request = pending->second;
    pendingRequests.erase (pending);

    const auto separator = mimeTypeAndBytes != nullptr ? mimeTypeAndBytes->find ('\0') : std::string::npos;

    if (separator == std::string::npos)
    {
        GError* error = g_error_new_literal (G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Resource not found");
        webkit_uri_scheme_request_finish_error (request, error);
        g_error_free (error);
        g_object_unref (request);
        return;
    }

    const auto mimeType = mimeTypeAndBytes->substr (0, separator);
    const auto bodyBytes = mimeTypeAndBytes->size() - separator - 1;
    auto* body = g_bytes_new (mimeTypeAndBytes->data() + separator + 1, bodyBytes);
    auto* stream = g_memory_input_stream_new_from_bytes (body);
    g_bytes_unref (body);

    auto* response = webkit_uri_scheme_response_new (stream, static_cast<gint64> (bodyBytes));
    webkit_uri_scheme_response_set_status (response, 200, "OK");
    webkit_uri_scheme_response_set_content_type (response, mimeType.c_str());

    auto* headers = soup_message_headers_new (SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append (headers, "Content-Type", mimeType.c_str());
    soup_message_headers_append (headers, "Content-Security-Policy", kContentSecurityPolicy);
    webkit_uri_scheme_response_set_http_headers (response, headers);

    webkit_uri_scheme_request_finish_with_response (request, response);
    g_object_unref (response);
    g_object_unref (stream);
    g_object_unref (request);
}

void WebHelper::failPendingRequests()
{
    for (auto& [requestId, request] : pendingRequests)
    {
        GError* error = g_error_new_literal (G_IO_ERROR, G_IO_ERROR_CANCELLED, "The view is closing");
        webkit_uri_scheme_request_finish_error (request, error);
        g_error_free (error);
        g_object_unref (request);
    }

    pendingRequests.clear();
}

//==============================================================================
gboolean WebHelper::onDecidePolicy (WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    {
        webkit_policy_decision_ignore (decision);
        return TRUE;
    }

    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;

    auto* action = webkit_navigation_policy_decision_get_navigation_action (
        WEBKIT_NAVIGATION_POLICY_DECISION (decision));
    auto* request = webkit_navigation_action_get_request (action);

    if (isOwnOrigin (webkit_uri_request_get_uri (request)))
        webkit_policy_decision_use (decision);
    else
        webkit_policy_decision_ignore (decision);

    return TRUE;
}

GtkWidget* WebHelper::onCreateWindow (WebKitWebView*, WebKitNavigationAction*, gpointer)
{
    return nullptr;
}

void WebHelper::onLoadChanged (WebKitWebView* view, WebKitLoadEvent loadEvent, gpointer self)
{
    if (loadEvent != WEBKIT_LOAD_FINISHED)
        return;

    const auto* uri = webkit_web_view_get_uri (view);
    static_cast<WebHelper*> (self)->send (FrameType::loadFinished, 0, uri != nullptr ? uri : "");
}

gboolean WebHelper::onLoadFailed (WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer self)
{
    static_cast<WebHelper*> (self)->send (FrameType::loadFailed, 0, uri != nullptr ? uri : "");
    // Handled: WebKit shows no error page of its own.
    return TRUE;
}

void WebHelper::onWebProcessTerminated (WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer)
{
    // The page's process crashed or was killed: without a reload the view stays frozen. The
    // reloaded page asks the plug-in for every current value again.
    if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        webkit_web_view_reload (view);
}

void WebHelper::onScriptMessage (WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self)
{
    auto* value = webkit_javascript_result_get_js_value (message);

    // The bridge posts strings only; anything else is not ours to interpret.
    if (! jsc_value_is_string (value))
        return;

    gchar* text = jsc_value_to_string (value);
    static_cast<WebHelper*> (self)->send (FrameType::pageMessage, 0, text);
    g_free (text);
}
} // namespace levrin::web
