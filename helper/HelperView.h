#pragma once

#include "web/Frame.h"
#include "web/RestartBudget.h"

#include <functional>
#include <gtk/gtk.h>
#include <map>
#include <webkit2/webkit2.h>

namespace levrin::web
{
/** One of the plug-in's browser views: a web view inside a GtkPlug that the plug-in embeds,
    showing only pages of the plug-in's own resource origin. Every view of the helper shares
    one web context (one network process) and, through a related view, one web process. */
class HelperView
{
public:
    using Sender = std::function<void (Frame)>;

    /** Called when the page's web process keeps ending: reloading it again would never end. */
    using GiveUp = std::function<void()>;

    /** Creates the view and sends its window id. relatedView, when given, is an existing view
        whose web process the new one shares. */
    HelperView (std::uint32_t viewId, WebKitWebContext* context, WebKitWebView* relatedView,
                const std::string& documentStartScript, Sender sender, GiveUp giveUp);
    ~HelperView();

    WebKitWebView* getWebView() const noexcept { return view; }

    void goToUrl (const std::string& url);
    void evaluateScript (std::uint32_t answerId, const std::string& script);

    /** Takes a request of the resource scheme made by this view's page. */
    void requestResource (WebKitURISchemeRequest* request);
    void answerResourceRequest (std::uint32_t requestId, const std::string* mimeTypeAndBytes);

private:
    void send (FrameType type, std::uint32_t id, std::string payload);
    void failPendingRequests();

    static gboolean onDecidePolicy (WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer);
    static GtkWidget* onCreateWindow (WebKitWebView*, WebKitNavigationAction*, gpointer);
    static void onLoadChanged (WebKitWebView* view, WebKitLoadEvent loadEvent, gpointer self);
    static gboolean onLoadFailed (WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer self);
    static void onWebProcessTerminated (WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer self);
    static void onScriptMessage (WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self);
    static void onScriptEvaluated (GObject* view, GAsyncResult* result, gpointer pendingAnswer);

    const std::uint32_t viewId;
    const Sender sendFrame;
    const GiveUp giveUp;
    GtkWidget* plug = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* contentManager = nullptr;
    std::map<std::uint32_t, WebKitURISchemeRequest*> pendingRequests;
    std::uint32_t nextRequestId = 1;
    RestartBudget reloadBudget;
};
} // namespace levrin::web
