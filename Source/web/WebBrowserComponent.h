#pragma once

#include "EvaluationResult.h"
#include "PageEventSink.h"
#include "PeerViewability.h"
#include "SharedHelper.h"
#include "WebBrowserOptions.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <map>

namespace levrin::web
{
/** A browser view that shows pages served from the plug-in's memory. The page runs in
    WebKit inside the helper program that every view of the process shares (SharedHelper);
    this component embeds its view's window.

    The view only shows pages of getResourceProviderRoot(): navigation anywhere else and
    new windows are refused. When the helper ends, for whatever reason, the view releases its
    window, shows nothing (its parent's fill) and comes back with the same page in a new
    helper, which starts by itself within the limits of a RestartBudget; past them, when a view
    is shown again. Message thread only. */
class WebBrowserComponent : public juce::Component, public PageEventSink, private SharedHelper::Client
{
public:
    using Options = WebBrowserOptions;
    using Resource = web::Resource;
    using NativeFunction = web::NativeFunction;
    using NativeFunctionCompletion = web::NativeFunctionCompletion;
    using EvaluationCallback = std::function<void (const EvaluationResult&)>;

    explicit WebBrowserComponent (const Options& options = {});
    ~WebBrowserComponent() override;

    /** Loads a page; URLs outside getResourceProviderRoot() are refused. */
    void goToURL (const juce::String& url);

    /** Runs a script in the page. The callback, when given, receives exactly one answer on the
        message thread: the script's value (as JSON permits) or its error, or a failure at once
        when no helper runs, or when the helper ends first. It is dropped if this view goes first. */
    void evaluateJavascript (const juce::String& script, EvaluationCallback callback = nullptr);

    /** Runs a script that the next call supersedes, such as a periodic update: it is dropped
        when nobody can see the view (see PeerViewability) or when the helper has not yet taken
        what was sent before. */
    void evaluateJavascriptUnlessBusy (const juce::String& script);

    /** The origin the resource provider serves: "juce://juce.backend/". */
    static juce::String getResourceProviderRoot();

    void emitEventIfBrowserIsVisible (const juce::Identifier& eventId, const juce::var& payload) override;

    /** Called when a page has finished loading. */
    virtual void pageFinishedLoading (const juce::String& url);

    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

private:
    void helperStarted() override;
    void handleFrame (const Frame& frame) override;
    void helperEnded (bool restarting) override;
    void retryIfShownAgain();
    bool send (const Frame& frame, HelperProcess::Delivery delivery = HelperProcess::Delivery::queueWhenBusy);
    void embedView (const std::string& windowId);
    void releaseView();
    void failPendingEvaluations();
    void serveResource (std::uint32_t requestId, const juce::String& path);
    void handlePageMessage (const juce::String& message);
    void invokeNativeFunction (const juce::var& invocation);
    void finishEvaluation (std::uint32_t answerId, const EvaluationResult& result);
    NativeFunctionCompletion makeCompletion (const juce::var& resultId);

    const Options options;
    SharedHelper& sharedHelper;

    /** After a helper ended that does not restart by itself: a new one starts when the view is
        shown again, that is seen viewable, then not, then viewable. Hosts that hide an editor's
        window behind the framework's back show it again the same way, which only the X server's
        events tell. */
    enum class Retry
    {
        none,
        whenSeenShowing,
        whenHidden,
        whenShown
    };
    Retry retry = Retry::none;
    juce::String currentUrl;
    std::unique_ptr<juce::XEmbedComponent> embeddedView;
    std::map<std::uint32_t, EvaluationCallback> pendingEvaluations;
    std::uint32_t nextEvaluationId = 1;
    PeerViewability viewability{ *this, [this] { retryIfShownAgain(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebBrowserComponent)
};
} // namespace levrin::web
