/*
 * Opens a visible window around a recording browser view that loads a test page from a resource
 * provider, logging every path requested. The page can call two native functions: echo, which
 * returns its arguments, and report, which stores a value under a name. The window handle is kept
 * atomic so the window can be mapped or unmapped from another thread. Finished page loads and
 * their times are recorded by the browser subclass.
 */
#pragma once

#include "TestPage.h"
#include "WindowMapping.h"

#include "web/WebBrowserComponent.h"

#include <atomic>
#include <map>

namespace levrin::web::test
{
/** A browser view in a window of its own, recording what the page reports. Message thread only. */
class BrowserWindow
{
public:
    explicit BrowserWindow (WebBrowserOptions extraOptions = {})
    {
        // The fixed options are added on top of whatever the caller passes in.
        const auto options =
            extraOptions.withNativeIntegrationEnabled()
                .withKeepPageLoadedWhenBrowserIsHidden()
                .withResourceProvider (
                    [this] (const juce::String& path)
                    {
                        requestedPaths.add (path);
                        return test::TestPage::serve (path);
                    })
                .withNativeFunction ("echo", [] (const juce::Array<juce::var>& arguments,
                                                 NativeFunctionCompletion complete) { complete (arguments); })
                .withNativeFunction (
                    "report",
                    [this] (const juce::Array<juce::var>& arguments, NativeFunctionCompletion complete)
                    {
                        // The first argument is the name and the second the value; a later report
                        // with the same name overwrites the earlier one.
                        reports[arguments[0].toString()] = arguments[1];
                        complete (true);
                    });

        browser = std::make_unique<RecordingBrowser> (options);
        browser->setSize (400, 300);
        // The window does not own the browser, which the unique_ptr member keeps; true resizes the
        // window to the 400 by 300 content.
        window.setContentNonOwned (browser.get(), true);
        window.setTopLeftPosition (120, 120);
        window.setVisible (true);
        // The handle is read once the window is visible and is then stored for
        // setMappedBehindTheFrameworksBack.
        windowHandle = window.getWindowHandle();
        browser->goToURL (WebBrowserComponent::getResourceProviderRoot());
    }

    bool hasReport (const juce::String& name) const { return reports.count (name) > 0; }

    /** Maps or unmaps the window on a connection of its own, as a host that hides its plug-in
        window does: the framework still believes it is showing. Any thread. */
    void setMappedBehindTheFrameworksBack (bool mapped) const
    {
        setWindowMapped (windowHandle.load(), mapped);
    }

    class RecordingBrowser : public WebBrowserComponent
    {
    public:
        using WebBrowserComponent::WebBrowserComponent;
        // Each finished URL is appended in order, along with the time of the latest load in
        // high-resolution milliseconds.
        void pageFinishedLoading (const juce::String& url) override
        {
            loadedUrls.add (url);
            lastLoadFinishedMs = juce::Time::getMillisecondCounterHiRes();
        }

        juce::StringArray loadedUrls;
        double lastLoadFinishedMs = 0.0;
    };

    juce::DocumentWindow window{ "Browser view test", juce::Colours::black, 0 };
    std::unique_ptr<RecordingBrowser> browser;
    std::map<juce::String, juce::var> reports;
    juce::StringArray requestedPaths;
    std::atomic<void*> windowHandle{ nullptr };
};

} // namespace levrin::web::test
