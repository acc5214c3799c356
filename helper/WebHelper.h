#pragma once

#include "web/FrameReader.h"

#include <gtk/gtk.h>
#include <map>
#include <webkit2/webkit2.h>

namespace levrin::web
{
/** The WebKit side of the plug-in's browser view: one web view inside a GtkPlug that the
    plug-in embeds, driven by frames on the command channel and reporting on the event
    channel. The view only ever shows pages of the plug-in's own resource origin. */
class WebHelper
{
public:
    WebHelper (int commandChannel, int eventChannel);
    ~WebHelper();

    /** Runs until the plug-in asks to quit or closes the command channel. */
    void run();

private:
    static gboolean onCommandsReadable (gint channel, GIOCondition condition, gpointer self);
    bool readCommands();
    void handleCommand (const Frame& frame);
    void send (FrameType type, std::uint32_t id, std::string payload);

    void createView (const std::string& dataFolder, const std::string& documentStartScript);
    void goToUrl (const std::string& url);
    void evaluateScript (std::uint32_t answerId, const std::string& script);
    void answerResourceRequest (std::uint32_t requestId, const std::string* mimeTypeAndBytes);
    void failPendingRequests();

    static void onResourceRequested (WebKitURISchemeRequest* request, gpointer self);
    static gboolean onDecidePolicy (WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer self);
    static GtkWidget* onCreateWindow (WebKitWebView*, WebKitNavigationAction*, gpointer);
    static void onLoadChanged (WebKitWebView* view, WebKitLoadEvent loadEvent, gpointer self);
    static gboolean onLoadFailed (WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer self);
    static void onWebProcessTerminated (WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer);
    static void onScriptMessage (WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self);
    static void onScriptEvaluated (GObject* view, GAsyncResult* result, gpointer pendingAnswer);

    int commandChannel;
    int eventChannel;
    FrameReader commandReader;
    GtkWidget* plug = nullptr;
    WebKitWebView* view = nullptr;
    std::map<std::uint32_t, WebKitURISchemeRequest*> pendingRequests;
    std::uint32_t nextRequestId = 1;
};
} // namespace levrin::web
