#pragma once

#include "HelperView.h"
#include "web/FrameReader.h"
#include "web/HelperExitStatus.h"

#include <map>
#include <memory>
#include <optional>

namespace levrin::web
{
/** The WebKit side of the plug-in's browser views: one program per host process serving every
    view of it, driven by frames on the command channel and reporting on the event channel.
    Its views share one web context, so one network process and one web process serve them, also
    after that web process has ended and the views have been renewed. */
class WebHelper
{
public:
    WebHelper (int commandChannel, int eventChannel);
    ~WebHelper();

    /** Runs until the plug-in asks to quit, closes the command channel or a page's web process
        keeps ending. WebKit's processes have ended by then. */
    HelperExitStatus run();

private:
    static gboolean onCommandsReadable (gint channel, GIOCondition condition, gpointer self);
    bool readCommands();
    void handleCommand (const Frame& frame);
    void send (const Frame& frame);

    void createView (std::uint32_t viewId, const std::string& payload);
    HelperView* findView (std::uint32_t viewId);
    /** The view whose web process a view made or renewed (viewId) is to share, or nullptr:
        viewId then starts the process that the others share. */
    WebKitWebView* findViewToShareProcessWith (std::uint32_t viewId);
    std::optional<std::uint32_t> findViewIdWithWebProcess() const;
    void renewViewsSoon();
    static gboolean onRenewalDue (gpointer self);
    WebKitWebContext* getContext (const std::string& dataFolder);
    static void onResourceRequested (WebKitURISchemeRequest* request, gpointer self);

    void quit (HelperExitStatus status);
    void endWebKitProcesses();

    int commandChannel;
    int eventChannel;
    FrameReader commandReader;
    WebKitWebContext* context = nullptr;
    std::map<std::uint32_t, std::unique_ptr<HelperView>> views;
    guint renewalSource = 0;
    /** The view that started the web process the others share. */
    std::uint32_t processOwnerViewId = 0;
    HelperExitStatus exitStatus = HelperExitStatus::quitAsAsked;
};
} // namespace levrin::web
