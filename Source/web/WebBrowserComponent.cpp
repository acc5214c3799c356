/*
 * Embeds a browser view that runs inside the shared helper program and relays messages between the
 * page and the plug-in. On construction the component attaches to SharedHelper. helperStarted then
 * sends a createView frame carrying the user data folder and the document-start script. The
 * helper's frames come back through handleFrame, which embeds the helper's window, answers
 * resource requests from the options' provider, routes page messages to event listeners or native
 * functions, and settles script evaluations by their answer id. When the helper ends, the view
 * drops its window and fails every pending evaluation; the Retry states then use PeerViewability
 * to decide when the view asks for a new helper.
 */
#include "WebBrowserComponent.h"

#include "FrameworkXErrorFilter.h"
#include "PageBridgeScripts.h"
#include "ResourceOrigin.h"

#include <BinaryData.h>

namespace levrin::web
{
namespace
{
const juce::Identifier kInvokeEventId ("__juce__invoke");
const juce::Identifier kCompleteEventId ("__juce__complete");

juce::String bridgeStartScript()
{
    return juce::String::fromUTF8 (BinaryData::check_native_interop_js,
                                   BinaryData::check_native_interop_jsSize);
}

// The createView payload is the folder path (empty when no folder was given), a NUL byte, then the
// script; folder "/tmp/x" with script "s" gives "/tmp/x\0s".
std::string initialisationPayload (const WebBrowserOptions& options)
{
    const auto folder = options.getUserDataFolder();
    const auto script = PageBridgeScripts::documentStartScript (options, bridgeStartScript());
    return (folder == juce::File() ? std::string() : folder.getFullPathName().toStdString()) + '\0' +
           script.toStdString();
}

// The bytes pass unchanged as frame payload text; an empty vector gives an empty string.
std::string asPayload (const std::vector<std::byte>& data)
{
    return { reinterpret_cast<const char*> (data.data()), data.size() };
}
} // namespace

WebBrowserComponent::WebBrowserComponent (const Options& optionsToUse)
    : options (optionsToUse)
    , sharedHelper (SharedHelper::get())
{
    FrameworkXErrorFilter::install();
    // attach calls helperStarted before it returns, so the createView frame leaves from inside
    // this constructor; it reads only options and currentUrl, both set by then.
    sharedHelper.attach (*this);

    for (auto* listener : options.getLifetimeListeners())
        listener->webViewConstructed (this);
}

WebBrowserComponent::~WebBrowserComponent()
{
    for (auto* listener : options.getLifetimeListeners())
        listener->webViewDestructed (this);

    // detach sends destroyView for this view id; the helper itself stays for kLingerMs after the
    // last view leaves.
    sharedHelper.detach (*this);
}

void WebBrowserComponent::goToURL (const juce::String& url)
{
    // A URL outside the root is dropped silently and currentUrl keeps the previous page.
    if (! url.startsWith (kResourceRoot))
        return;

    // Stored even when no helper runs and send fails, so helperStarted loads this page once a
    // helper comes.
    currentUrl = url;
    send ({ FrameType::goToUrl, 0, url.toStdString() });
}

void WebBrowserComponent::evaluateJavascript (const juce::String& script, EvaluationCallback callback)
{
    // Id 0 marks a script whose answer nobody waits for; ids handed out start at 1, so
    // finishEvaluation never finds an entry for 0.
    const auto answerId = callback != nullptr ? nextEvaluationId++ : 0;

    if (! send ({ FrameType::evaluateScript, answerId, script.toStdString() }))
    {
        if (callback != nullptr)
            callback (EvaluationResult::failure ("The browser helper is not running"));
        return;
    }

    // Stored only after the frame went out; the answer arrives later through handleFrame, keyed by
    // answerId.
    if (callback != nullptr)
        pendingEvaluations.emplace (answerId, std::move (callback));
}

void WebBrowserComponent::evaluateJavascriptUnlessBusy (const juce::String& script)
{
    if (viewability.isViewable())
        send ({ FrameType::evaluateScript, 0, script.toStdString() }, HelperProcess::Delivery::dropWhenBusy);
}

juce::String WebBrowserComponent::getResourceProviderRoot()
{
    return kResourceRoot;
}

void WebBrowserComponent::emitEventIfBrowserIsVisible (const juce::Identifier& eventId,
                                                       const juce::var& payload)
{
    // The script is sent whether or not the view can be seen; with no callback, a failure to send
    // goes unreported.
    evaluateJavascript (PageBridgeScripts::emitByBackend (eventId, payload));
}

void WebBrowserComponent::pageFinishedLoading (const juce::String&) {}

void WebBrowserComponent::resized()
{
    if (embeddedView != nullptr)
        embeddedView->setBounds (getLocalBounds());
}

void WebBrowserComponent::visibilityChanged()
{
    // Visibility and parent changes can change viewability, so they advance the retry states; X
    // map changes arrive through the PeerViewability callback instead.
    retryIfShownAgain();
}

void WebBrowserComponent::parentHierarchyChanged()
{
    retryIfShownAgain();
}

//==============================================================================
bool WebBrowserComponent::send (const Frame& frame, HelperProcess::Delivery delivery)
{
    // Every outgoing frame gets this view's id, so SharedHelper can route the helper's answers
    // back to this component.
    auto ofThisView = frame;
    ofThisView.view = getViewId();
    return sharedHelper.send (ofThisView, delivery);
}

void WebBrowserComponent::helperStarted()
{
    // A helper runs again, so any pending wait to be shown again is over.
    retry = Retry::none;
    send ({ FrameType::createView, 0, initialisationPayload (options) });

    // A new helper after one ended comes back to the page the view was showing.
    if (currentUrl.isNotEmpty())
        send ({ FrameType::goToUrl, 0, currentUrl.toStdString() });
}

void WebBrowserComponent::helperEnded (bool restarting)
{
    releaseView();
    failPendingEvaluations();

    // Viewable now: the view must first be hidden, then shown (whenHidden). Not viewable: it must
    // first be seen showing. For example, a helper dies while the editor is open, so retry becomes
    // whenHidden; the host unmaps the window, so it becomes whenShown; the window is mapped again,
    // and startIfStopped runs.
    if (! restarting)
        retry = viewability.isViewable() ? Retry::whenHidden : Retry::whenSeenShowing;
}

void WebBrowserComponent::retryIfShownAgain()
{
    // Each call moves at most one step, so going from whenSeenShowing to a start needs showing,
    // hidden, then showing again.
    const auto showing = viewability.isViewable();

    if (retry == Retry::whenSeenShowing && showing)
        retry = Retry::whenHidden;
    else if (retry == Retry::whenHidden && ! showing)
        retry = Retry::whenShown;
    else if (retry == Retry::whenShown && showing)
        sharedHelper.startIfStopped();
}

//==============================================================================
void WebBrowserComponent::handleFrame (const Frame& frame)
{
    // Frame types not listed here are ignored.
    switch (frame.type)
    {
        case FrameType::windowCreated:
            embedView (frame.payload);
            break;
        case FrameType::resourceRequested:
            // The request id goes back with the answer so the helper can match it to its request.
            serveResource (frame.id,
                           juce::String::fromUTF8 (frame.payload.data(), (int) frame.payload.size()));
            break;
        case FrameType::pageMessage:
            handlePageMessage (juce::String::fromUTF8 (frame.payload.data(), (int) frame.payload.size()));
            break;
        case FrameType::loadFinished:
            pageFinishedLoading (juce::String::fromUTF8 (frame.payload.data(), (int) frame.payload.size()));
            break;
        case FrameType::evaluationSucceeded:
            // The payload is the script's value as JSON text; text that fails to parse gives a
            // void var.
            finishEvaluation (
                frame.id, EvaluationResult::success (juce::JSON::fromString (
                              juce::String::fromUTF8 (frame.payload.data(), (int) frame.payload.size()))));
            break;
        case FrameType::evaluationFailed:
            finishEvaluation (frame.id, EvaluationResult::failure (frame.payload));
            break;
        default:
            break;
    }
}

void WebBrowserComponent::embedView (const std::string& windowId)
{
    // A second windowCreated while a window is embedded is ignored; releaseView clears the pointer
    // so the next helper's window can be embedded.
    if (embeddedView != nullptr)
        return;

    embeddedView = std::make_unique<juce::XEmbedComponent> (
        static_cast<unsigned long> (juce::String (windowId).getLargeIntValue()), true, false);
    addAndMakeVisible (*embeddedView);
    resized();
}

void WebBrowserComponent::releaseView()
{
    if (embeddedView == nullptr)
        return;

    // When its helper has died the window no longer exists: the errors that releasing it
    // causes are the filter's to ignore.
    embeddedView.reset();
    // Repainting lets the parent's fill show where the window was.
    repaint();
}

void WebBrowserComponent::failPendingEvaluations()
{
    // Moved out first, so a callback that starts a new evaluation adds to a fresh map instead of
    // the one being walked.
    auto callbacks = std::move (pendingEvaluations);
    pendingEvaluations.clear();

    for (auto& [answerId, callback] : callbacks)
        callback (EvaluationResult::failure ("The browser helper ended"));
}

void WebBrowserComponent::serveResource (std::uint32_t requestId, const juce::String& path)
{
    const auto& provider = options.getResourceProvider();
    // No provider, or an empty answer from it, both lead to resourceNotFound.
    const auto resource = provider != nullptr ? provider (path) : std::nullopt;

    if (! resource.has_value())
    {
        send ({ FrameType::resourceNotFound, requestId, {} });
        return;
    }

    // The payload is the MIME type, a NUL byte, then the bytes, as in "text/html\0<html>…".
    send ({ FrameType::resourceFound, requestId,
            resource->mimeType.toStdString() + '\0' + asPayload (resource->data) });
}

void WebBrowserComponent::handlePageMessage (const juce::String& message)
{
    // With integration off, every page message is ignored, invocations included.
    if (! options.isNativeIntegrationEnabled())
        return;

    // Parsed as data, never run: the page is not trusted to send well-formed events.
    const auto event = juce::JSON::parse (message);
    // A missing or empty eventId becomes "__invalid__", which matches only a listener registered
    // under that name.
    const juce::Identifier eventId (event["eventId"].toString().isNotEmpty() ? event["eventId"].toString()
                                                                             : juce::String ("__invalid__"));
    const auto& payload = event["payload"];

    // Invocations go only to native functions, never to event listeners.
    if (eventId == kInvokeEventId)
    {
        invokeNativeFunction (payload);
        return;
    }

    // Every listener registered for this id is called, in the order the options added them.
    for (const auto& [listenerEventId, listener] : options.getEventListeners())
        if (listenerEventId == eventId)
            listener (payload);
}

void WebBrowserComponent::invokeNativeFunction (const juce::var& invocation)
{
    const auto name = invocation["name"].toString();
    const auto& functions = options.getNativeFunctions();
    // Names are compared as text; if a name was registered twice, the first entry wins.
    const auto function =
        std::find_if (functions.begin(), functions.end(),
                      [&name] (const auto& entry) { return entry.first.toString() == name; });

    // For an unknown name no completion is made, so this code never answers the page's promise.
    if (function == functions.end())
        return;

    juce::Array<juce::var> arguments;
    // A params value that is not an array gives the function no arguments.
    if (const auto* params = invocation["params"].getArray())
        arguments = *params;

    function->second (arguments, makeCompletion (invocation["resultId"]));
}

WebBrowserComponent::NativeFunctionCompletion WebBrowserComponent::makeCompletion (const juce::var& resultId)
{
    // The completion may be called from any thread and after the view is gone: it hops to the
    // message thread, and the SafePointer turns it into a no-op once the view is deleted.
    return [view = juce::Component::SafePointer<WebBrowserComponent> (this), resultId] (juce::var result)
    {
        auto deliver = [view, resultId, result]
        {
            if (view == nullptr)
                return;

            // The page's bridge matches promiseId with the resultId it sent; release hands the
            // object to the var.
            auto answer = std::make_unique<juce::DynamicObject>();
            answer->setProperty ("promiseId", resultId);
            answer->setProperty ("result", result);
            view->emitEventIfBrowserIsVisible (kCompleteEventId, answer.release());
        };

        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            deliver();
        else
            juce::MessageManager::callAsync (std::move (deliver));
    };
}

void WebBrowserComponent::finishEvaluation (std::uint32_t answerId, const EvaluationResult& result)
{
    const auto pending = pendingEvaluations.find (answerId);
    // An unknown or already settled id is ignored, so each callback runs at most once.
    if (pending == pendingEvaluations.end())
        return;

    // The entry is erased before the call, so a callback that re-enters this code cannot find
    // itself again.
    auto callback = std::move (pending->second);
    pendingEvaluations.erase (pending);
    callback (result);
}
} // namespace levrin::web
