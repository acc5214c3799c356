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
    one web context (one network process) and, through a related view, one web process.

    When the web process ends, the page needs a new one. WebKit would give each reloaded view a
    process of its own (a related view lends its process only to a view being created), so the
    view is renewed instead: a new web view in the same GtkPlug, related to a view whose process
    runs, shows the same page. The plug-in keeps embedding the same window. */
class HelperView
{
public:
    using Sender = std::function<void (Frame)>;

    /** Called when the page's web process has ended and the view waits to be renewed. */
    using WebProcessLost = std::function<void()>;

    /** Called when the page's web process keeps ending: renewing the view again would never end. */
    using GiveUp = std::function<void()>;

    /** Creates the view and sends its window id. relatedView, when given, is an existing view
        whose web process the new one shares. */
    HelperView (std::uint32_t viewId, WebKitWebContext* context, WebKitWebView* relatedView,
                const std::string& documentStartScript, Sender sender, WebProcessLost webProcessLost,
                GiveUp giveUp);
    ~HelperView();

    WebKitWebView* getWebView() const noexcept { return view; }

    /** True from the end of the page's web process until the view is renewed. */
    bool hasLostItsWebProcess() const noexcept { return webProcessLost; }

    /** Replaces the web view with a new one in the same window, related to relatedView when
        given, and loads the page the old one showed last, or was asked to load since. Never from
        a signal of the web view. */
    void renewWebView (WebKitWebView* relatedView);

    void goToUrl (const std::string& url);
    void evaluateScript (std::uint32_t answerId, const std::string& script);

    /** Takes a request of the resource scheme made by this view's page. */
    void requestResource (WebKitURISchemeRequest* request);
    void answerResourceRequest (std::uint32_t requestId, const std::string* mimeTypeAndBytes);

private:
    WebKitWebView* makeWebView (WebKitWebView* relatedView);
    void send (FrameType type, std::uint32_t id, std::string payload);
    void failPendingRequests();

    static gboolean onDecidePolicy (WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer);
    static GtkWidget* onCreateWindow (WebKitWebView*, WebKitNavigationAction*, gpointer);
    static void onLoadChanged (WebKitWebView* view, WebKitLoadEvent loadEvent, gpointer self);
    static gboolean onLoadFailed (WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer self);
    static void onWebProcessTerminated (WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer self);
    static void onScriptMessage (WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self);
    static void onScriptEvaluated (GObject* view, GAsyncResult* result, gpointer pendingAnswer);

    const std::uint32_t viewId;
    WebKitWebContext* const context;
    const Sender sendFrame;
    const WebProcessLost onWebProcessLost;
    const GiveUp giveUp;
    GtkWidget* plug = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* contentManager = nullptr;
    std::map<std::uint32_t, WebKitURISchemeRequest*> pendingRequests;
    std::uint32_t nextRequestId = 1;
    std::string pageUrl;
    RestartBudget renewalBudget;
    bool webProcessLost = false;
};
} // namespace levrin::web
