/*
 * Hosts one WebKit web view inside a GtkPlug, lets it show only the resource origin, and reports
 * everything to the plug-in as Frames through the sender it was given. The constructor builds a
 * content manager of the view's own, the web view and the plug, then sends the plug's window id.
 * Resource requests wait in pendingRequests under increasing ids until answerResourceRequest
 * finishes them with a MIME type and bytes, or fails them; destruction and renewal fail any still
 * waiting. When the web process ends other than through the API, the view is marked lost and
 * onWebProcessLost is called, or giveUp once the renewal budget is spent. renewWebView later swaps
 * in a new web view and reloads pageUrl.
 */
#include "HelperView.h"

#include "web/ResourceOrigin.h"

#include <gtk/gtkx.h>
#include <string>

namespace levrin::web
{
namespace
{
// Registered on every content manager; the script-message-received signal detail below is built
// from the same name.
constexpr const char* kMessageHandlerName = "__JUCE__";

// Everything the page loads comes from its own origin; inline code and data URLs stay
// allowed because the page's own markup may use them.
constexpr const char* kContentSecurityPolicy = "default-src 'self' data: blob: 'unsafe-inline'";

/** Outlives the view it was asked of: the answer goes out even when the view is gone, and the
    plug-in drops answers for views it no longer has. */
struct PendingAnswer
{
    // A copy of the view's sender, so the answer does not depend on the HelperView.
    HelperView::Sender send;
    std::uint32_t viewId;
    std::uint32_t answerId;
};

// True only when uri begins with kResourceRoot; rfind from position 0 tests just the prefix, and a
// null uri counts as foreign.
bool isOwnOrigin (const char* uri)
{
    return uri != nullptr && std::string (uri).rfind (kResourceRoot, 0) == 0;
}

// Undefined values, and any value the conversion turns into nothing, are sent as the JSON text
// null.
std::string scriptValueAsJson (JSCValue* value)
{
    if (value == nullptr || jsc_value_is_undefined (value))
        return "null";

    // Indent 0 asks for compact JSON.
    gchar* json = jsc_value_to_json (value, 0);
    std::string text = json != nullptr ? json : "null";
    g_free (json);
    return text;
}

// Only finishes the request; dropping any reference the caller took is left to the caller.
void failRequest (WebKitURISchemeRequest* request, GIOErrorEnum code, const char* message)
{
    GError* error = g_error_new_literal (G_IO_ERROR, code, message);
    webkit_uri_scheme_request_finish_error (request, error);
    g_error_free (error);
}

// Milliseconds on the monotonic clock, the unit the renewal budget is fed in.
double nowMs()
{
    return static_cast<double> (g_get_monotonic_time()) / 1000.0;
}

WebKitUserContentManager* makeContentManager (const std::string& documentStartScript)
{
    auto* manager = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler (manager, kMessageHandlerName);

    // An empty script adds nothing; otherwise it runs in the top frame before the page's own
    // scripts.
    if (! documentStartScript.empty())
    {
        auto* script =
            webkit_user_script_new (documentStartScript.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script (manager, script);
        // The manager keeps the script, so this reference is no longer needed.
        webkit_user_script_unref (script);
    }

    return manager;
}

WebKitSettings* makeSettings()
{
    auto* settings = webkit_settings_new();
    // No GPU compositing, no windows opened by script, no inspector.
    webkit_settings_set_hardware_acceleration_policy (settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_javascript_can_open_windows_automatically (settings, FALSE);
    webkit_settings_set_enable_developer_extras (settings, FALSE);
    return settings;
}
} // namespace

HelperView::HelperView (std::uint32_t viewIdToUse, WebKitWebContext* contextToUse, WebKitWebView* relatedView,
                        const std::string& documentStartScript, Sender sender,
                        WebProcessLost webProcessLostHandler, GiveUp giveUpToUse)
    : viewId (viewIdToUse)
    , context (contextToUse)
    , sendFrame (std::move (sender))
    , onWebProcessLost (std::move (webProcessLostHandler))
    , giveUp (std::move (giveUpToUse))
    , contentManager (makeContentManager (documentStartScript))
{
    // Each view has a content manager of its own, so a page's messages name their view.
    g_signal_connect (contentManager,
                      (std::string ("script-message-received::") + kMessageHandlerName).c_str(),
                      G_CALLBACK (onScriptMessage), this);

    // Made after the message handler is connected, so no page can post before it is listened for.
    view = makeWebView (relatedView);

    // An unembedded plug; the plug-in embeds it through the id sent below.
    plug = gtk_plug_new (0);
    // The plug-in's window may go before the view does; the page stays loaded until then.
    g_signal_connect (plug, "delete-event", G_CALLBACK (gtk_true), nullptr);
    gtk_container_add (GTK_CONTAINER (plug), GTK_WIDGET (view));
    gtk_widget_show_all (plug);

    // The window id goes as decimal text with id 0.
    send (FrameType::windowCreated, 0, std::to_string (gtk_plug_get_id (GTK_PLUG (plug))));
}

WebKitWebView* HelperView::makeWebView (WebKitWebView* relatedView)
{
    auto* settings = makeSettings();
    // A related view brings its own web context and process, so only the other branch names the
    // context.
    auto* webView = WEBKIT_WEB_VIEW (
        relatedView != nullptr
            ? g_object_new (WEBKIT_TYPE_WEB_VIEW, "related-view", relatedView, "user-content-manager",
                            contentManager, "settings", settings, nullptr)
            : g_object_new (WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                            contentManager, "settings", settings, nullptr));
    // The web view holds the settings from here on.
    g_object_unref (settings);

    // Every handler gets this as its data, which is what lets the destructor and renewWebView
    // disconnect them by data.
    g_signal_connect (webView, "decide-policy", G_CALLBACK (onDecidePolicy), this);
    g_signal_connect (webView, "create", G_CALLBACK (onCreateWindow), this);
    g_signal_connect (webView, "load-changed", G_CALLBACK (onLoadChanged), this);
    g_signal_connect (webView, "load-failed", G_CALLBACK (onLoadFailed), this);
    g_signal_connect (webView, "web-process-terminated", G_CALLBACK (onWebProcessTerminated), this);
    return webView;
}

HelperView::~HelperView()
{
    // Pending requests are failed while their view still exists, and handlers are cut before the
    // widgets go so no callback reaches a half-destroyed object.
    failPendingRequests();
    g_signal_handlers_disconnect_by_data (view, this);
    g_signal_handlers_disconnect_by_data (contentManager, this);
    // Destroying the plug also destroys the web view inside it.
    gtk_widget_destroy (plug);
    // The reference from makeContentManager.
    g_object_unref (contentManager);
}

void HelperView::renewWebView (WebKitWebView* relatedView)
{
    // The waiting requests belong to the old web view's page and cannot be answered through the
    // new one.
    failPendingRequests();
    g_signal_handlers_disconnect_by_data (view, this);
    gtk_widget_destroy (GTK_WIDGET (view));

    view = makeWebView (relatedView);
    gtk_container_add (GTK_CONTAINER (plug), GTK_WIDGET (view));
    gtk_widget_show (GTK_WIDGET (view));
    // Cleared before goToUrl, which loads nothing while the flag is set; pageUrl is the last
    // finished load or the last own-origin URL asked for while lost.
    webProcessLost = false;
    goToUrl (pageUrl);
}

void HelperView::goToUrl (const std::string& url)
{
    // Foreign URLs are dropped without a word and leave pageUrl as it was.
    if (! isOwnOrigin (url.c_str()))
        return;

    pageUrl = url;

    // A view that lost its web process loads the page once it is renewed.
    if (! webProcessLost)
        webkit_web_view_load_uri (view, url.c_str());
}

void HelperView::evaluateScript (std::uint32_t answerId, const std::string& script)
{
    // Answer id 0 means no answer is wanted: no callback and nothing allocated.
    if (answerId == 0)
    {
        webkit_web_view_evaluate_javascript (view, script.data(), static_cast<gssize> (script.size()),
                                             nullptr, nullptr, nullptr, nullptr, nullptr);
        return;
    }

    // The PendingAnswer passes to onScriptEvaluated, which deletes it.
    webkit_web_view_evaluate_javascript (view, script.data(), static_cast<gssize> (script.size()), nullptr,
                                         nullptr, nullptr, onScriptEvaluated,
                                         new PendingAnswer{ sendFrame, viewId, answerId });
}

void HelperView::onScriptEvaluated (GObject* view, GAsyncResult* result, gpointer pendingAnswer)
{
    // Copied out and deleted first, so every path below frees it.
    const auto answer = *static_cast<PendingAnswer*> (pendingAnswer);
    delete static_cast<PendingAnswer*> (pendingAnswer);

    GError* error = nullptr;
    auto* value = webkit_web_view_evaluate_javascript_finish (WEBKIT_WEB_VIEW (view), result, &error);

    if (value == nullptr)
    {
        // WebKit's message when it gave one, else a fixed text.
        answer.send (Frame{ FrameType::evaluationFailed, answer.answerId,
                            error != nullptr ? error->message : "Evaluation failed", answer.viewId });
        g_clear_error (&error);
        return;
    }

    answer.send (
        Frame{ FrameType::evaluationSucceeded, answer.answerId, scriptValueAsJson (value), answer.viewId });
    g_object_unref (value);
}

void HelperView::send (FrameType type, std::uint32_t id, std::string payload)
{
    sendFrame (Frame{ type, id, std::move (payload), viewId });
}

//==============================================================================
void HelperView::requestResource (WebKitURISchemeRequest* request)
{
    const auto* uri = webkit_uri_scheme_request_get_uri (request);

    if (! isOwnOrigin (uri))
    {
        failRequest (request, G_IO_ERROR_PERMISSION_DENIED, "Not the resource origin");
        return;
    }

    // Ids start at 1 and rise; the map holds one reference per request, dropped when it is
    // answered or failed.
    const auto requestId = nextRequestId++;
    pendingRequests[requestId] = WEBKIT_URI_SCHEME_REQUEST (g_object_ref (request));
    // The path keeps its leading slash: the root itself is "/".
    send (FrameType::resourceRequested, requestId,
          std::string (uri + std::string (kResourceRoot).size() - 1));
}

void HelperView::answerResourceRequest (std::uint32_t requestId, const std::string* mimeTypeAndBytes)
{
    // An unknown or already answered id is ignored, as after a renewal has failed and cleared
    // every waiting request.
    const auto pending = pendingRequests.find (requestId);
    if (pending == pendingRequests.end())
        return;

    auto* request = pending->second;
    pendingRequests.erase (pending);

    // The payload is the MIME type, a NUL, then the body: for "text/html\0<p>" the separator is 9
    // and the body 13 - 9 - 1 = 3 bytes. A null payload or one without a NUL fails as not found.
    const auto separator = mimeTypeAndBytes != nullptr ? mimeTypeAndBytes->find ('\0') : std::string::npos;

    if (separator == std::string::npos)
    {
        failRequest (request, G_IO_ERROR_NOT_FOUND, "Resource not found");
        g_object_unref (request);
        return;
    }

    const auto mimeType = mimeTypeAndBytes->substr (0, separator);
    const auto bodyBytes = mimeTypeAndBytes->size() - separator - 1;
    // g_bytes_new copies the body, so the response does not depend on the frame's string.
    auto* body = g_bytes_new (mimeTypeAndBytes->data() + separator + 1, bodyBytes);
    auto* stream = g_memory_input_stream_new_from_bytes (body);
    g_bytes_unref (body);

    auto* response = webkit_uri_scheme_response_new (stream, static_cast<gint64> (bodyBytes));
    webkit_uri_scheme_response_set_status (response, 200, "OK");
    webkit_uri_scheme_response_set_content_type (response, mimeType.c_str());

    auto* headers = soup_message_headers_new (SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append (headers, "Content-Type", mimeType.c_str());
    // Every own-origin response carries the policy, so the page cannot load from other origins.
    soup_message_headers_append (headers, "Content-Security-Policy", kContentSecurityPolicy);
    webkit_uri_scheme_response_set_http_headers (response, headers);

    webkit_uri_scheme_request_finish_with_response (request, response);
    g_object_unref (response);
    g_object_unref (stream);
    // The reference taken in requestResource.
    g_object_unref (request);
}

void HelperView::failPendingRequests()
{
    for (auto& [requestId, request] : pendingRequests)
    {
        failRequest (request, G_IO_ERROR_CANCELLED, "The view is closing");
        g_object_unref (request);
    }

    // Cleared after the loop, not inside it, so the iteration stays valid.
    pendingRequests.clear();
}

//==============================================================================
gboolean HelperView::onDecidePolicy (WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer)
{
    // New windows are refused outright; TRUE tells WebKit the decision is made.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    {
        webkit_policy_decision_ignore (decision);
        return TRUE;
    }

    // Response and other decisions keep WebKit's default.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;

    auto* action = webkit_navigation_policy_decision_get_navigation_action (
        WEBKIT_NAVIGATION_POLICY_DECISION (decision));
    auto* request = webkit_navigation_action_get_request (action);

    // Navigations away from the resource origin are ignored and the current page stays.
    if (isOwnOrigin (webkit_uri_request_get_uri (request)))
        webkit_policy_decision_use (decision);
    else
        webkit_policy_decision_ignore (decision);

    return TRUE;
}

GtkWidget* HelperView::onCreateWindow (WebKitWebView*, WebKitNavigationAction*, gpointer)
{
    // No web view is made for a window the page asks for.
    return nullptr;
}

void HelperView::onLoadChanged (WebKitWebView* view, WebKitLoadEvent loadEvent, gpointer self)
{
    // Only finished loads are reported.
    if (loadEvent != WEBKIT_LOAD_FINISHED)
        return;

    auto& helperView = *static_cast<HelperView*> (self);
    const auto* uri = webkit_web_view_get_uri (view);

    // A web view whose process has ended no longer knows its page.
    if (uri != nullptr)
        helperView.pageUrl = uri;

    helperView.send (FrameType::loadFinished, 0, uri != nullptr ? uri : "");
}

gboolean HelperView::onLoadFailed (WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer self)
{
    static_cast<HelperView*> (self)->send (FrameType::loadFailed, 0, uri != nullptr ? uri : "");
    // Handled: WebKit shows no error page of its own.
    return TRUE;
}

void HelperView::onWebProcessTerminated (WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                         gpointer self)
{
    // An end asked for through the API is not a loss.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return;

    // The page's process crashed or was killed: without a new one the view stays frozen, and the
    // page shown again asks the plug-in for every current value. A process that dies at every
    // load would be replaced without end, so past the budget the helper gives up.
    auto& helperView = *static_cast<HelperView*> (self);

    // Past the budget, giveUp is called and the view is neither marked lost nor renewed.
    if (! helperView.renewalBudget.tryTake (nowMs()))
    {
        helperView.giveUp();
        return;
    }

    // Set before the handler runs, so the view already reports itself lost; the renewal itself
    // must come later, outside this signal of the web view.
    helperView.webProcessLost = true;
    helperView.onWebProcessLost();
}

void HelperView::onScriptMessage (WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self)
{
    auto* value = webkit_javascript_result_get_js_value (message);

    // The bridge posts strings only; anything else is not ours to interpret.
    if (! jsc_value_is_string (value))
        return;

    // Copied into the frame's string before it is freed.
    gchar* text = jsc_value_to_string (value);
    static_cast<HelperView*> (self)->send (FrameType::pageMessage, 0, text);
    g_free (text);
}
} // namespace levrin::web
