// Relays and parameter attachments against a recording page: what the page is sent, in
// which order and on which thread, and what the host sees of the page's input (values and
// gestures), for the three kinds of control.
#include "MessageLoop.h"
#include "ParameterHost.h"

#include "web/WebComboBoxParameterAttachment.h"
#include "web/WebSliderParameterAttachment.h"
#include "web/WebToggleButtonParameterAttachment.h"

#include <gtest/gtest.h>
#include <mutex>

namespace levrin::web
{
namespace
{
using test::onMessageThread;
using test::waitUntil;

// One event as the page received it, with whether it was sent from the message thread.
struct SentEvent
{
    juce::String eventId;
    juce::var payload;
    // Lets a test check that a change made on another thread was still sent from the message
    // thread.
    bool onMessageThread;
};

/** Stands in for the browser view and records every event sent to the page. */
class RecordingPage : public PageEventSink
{
public:
    // May be called from any thread, so each push is taken under the mutex.
    void emitEventIfBrowserIsVisible (const juce::Identifier& eventId, const juce::var& payload) override
    {
        const std::scoped_lock lock (mutex);
        events.push_back (
            { eventId.toString(), payload, juce::MessageManager::getInstance()->isThisTheMessageThread() });
    }

    // Hands over everything recorded so far and leaves the list empty, so a later call sees only
    // newer events.
    std::vector<SentEvent> takeEvents()
    {
        const std::scoped_lock lock (mutex);
        return std::exchange (events, {});
    }

    // The eventType of each event taken, in the order sent. Like takeEvents, it clears the record.
    juce::StringArray takeEventTypes()
    {
        juce::StringArray types;
        for (const auto& event : takeEvents())
            types.add (event.payload["eventType"].toString());
        return types;
    }

private:
    std::mutex mutex;
    std::vector<SentEvent> events;
};

/** Records what a host sees of one parameter: gesture edges and values, in order. */
class HostRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    // Starts listening at construction and stops in the destructor, so a recorder must not outlive
    // its parameter.
    explicit HostRecorder (juce::RangedAudioParameter& parameterToWatch)
        : parameter (parameterToWatch)
    {
        parameter.addListener (this);
    }

    ~HostRecorder() override { parameter.removeListener (this); }

    juce::StringArray calls;

private:
    void parameterValueChanged (int, float newValue) override
    {
        // Turns the normalised value back into the parameter's own units with two decimals. A gain
        // of 1 dB arrives as (1 + 40) / 80 = 0.5125 and is recorded as "value 1.00".
        calls.add ("value " + juce::String (parameter.convertFrom0to1 (newValue), 2));
    }

    void parameterGestureChanged (int, bool starting) override { calls.add (starting ? "begin" : "end"); }

    juce::RangedAudioParameter& parameter;
};

/** The page's side of a relay: sends events the way the page's bridge library does. */
void sendFromPage (WebRelay& relay, juce::var payload)
{
    // Collects the listeners the relay adds to browser options and calls the one registered under
    // the relay's own event id, the same way the page's messages reach it.
    const auto options = WebBrowserOptions().withOptionsFrom (relay);
    for (const auto& [eventId, listener] : options.getEventListeners())
        if (eventId == relay.getEventId())
            listener (payload);
}

// The "value" property is left out when no value is given, so drag and update requests carry only
// their eventType.
juce::var pageEvent (const char* eventType, juce::var value = {})
{
    auto event = std::make_unique<juce::DynamicObject>();
    event->setProperty ("eventType", eventType);
    if (! value.isVoid())
        event->setProperty ("value", value);
    return event.release();
}

class RelayAttachmentTest : public testing::Test
{
protected:
    // The attachments were made on the message thread, so they are destroyed there too, before the
    // relays and host they refer to go with the fixture.
    void TearDown() override
    {
        // The lambda returns 0 because onMessageThread hands back the lambda's result.
        onMessageThread (
            [this]
            {
                sliderAttachment.reset();
                toggleAttachment.reset();
                comboAttachment.reset();
                return 0;
            });
    }

    // A relay sends to the page only once it has been told of a view. Tests that never connect a
    // relay record nothing from it.
    template <typename Relay> void connect (Relay& relay) { relay.webViewConstructed (&page); }

    test::ParameterHost host;
    RecordingPage page;
    // The names become the event ids "__juce__slidergain", "__juce__togglemono" and
    // "__juce__comboBoxmode".
    WebSliderRelay sliderRelay{ "gain" };
    WebToggleButtonRelay toggleRelay{ "mono" };
    WebComboBoxRelay comboRelay{ "mode" };
    std::unique_ptr<WebSliderParameterAttachment> sliderAttachment;
    std::unique_ptr<WebToggleButtonParameterAttachment> toggleAttachment;
    std::unique_ptr<WebComboBoxParameterAttachment> comboAttachment;
};
} // namespace

TEST_F (RelayAttachmentTest, RelayAddsItsListenerNameAndItselfToTheOptions)
{
    // Each relay adds its listener, its name under its kind's initialisation key and itself as a
    // lifetime listener, in the order withOptionsFrom is called.
    const auto options = WebBrowserOptions().withOptionsFrom (sliderRelay).withOptionsFrom (comboRelay);

    ASSERT_EQ (options.getEventListeners().size(), 2u);
    EXPECT_EQ (options.getEventListeners()[0].first.toString(), "__juce__slidergain");
    EXPECT_EQ (options.getEventListeners()[1].first.toString(), "__juce__comboBoxmode");
    ASSERT_EQ (options.getInitialisationData().size(), 2u);
    EXPECT_EQ (options.getInitialisationData()[0].first, "__juce__sliders");
    EXPECT_EQ (options.getInitialisationData()[0].second, juce::Array<juce::var> ({ "gain" }));
    EXPECT_EQ (options.getLifetimeListeners(),
               (std::vector<WebViewLifetimeListener*>{ &sliderRelay, &comboRelay }));
}

TEST_F (RelayAttachmentTest, InitialUpdateSendsPropertiesThenValue)
{
    onMessageThread (
        [this]
        {
            connect (sliderRelay);
            connect (toggleRelay);
            connect (comboRelay);
            // Set before the attachment exists, so the value the page is sent must come from the
            // parameter rather than from a change notice.
            host.gain->setValueNotifyingHost (host.gain->convertTo0to1 (-12.5f));
            sliderAttachment =
                std::make_unique<WebSliderParameterAttachment> (*host.gain, sliderRelay, nullptr);
            toggleAttachment =
                std::make_unique<WebToggleButtonParameterAttachment> (*host.mono, toggleRelay, nullptr);
            comboAttachment =
                std::make_unique<WebComboBoxParameterAttachment> (*host.mode, comboRelay, nullptr);
            // Drops whatever was sent while the attachments were being made, so only the replies
            // to the requests are counted.
            page.takeEvents();

            // Each request gets two events, properties and then value, which gives six events in
            // the order slider, toggle, combo.
            sendFromPage (sliderRelay, pageEvent ("requestInitialUpdate"));
            sendFromPage (toggleRelay, pageEvent ("requestInitialUpdate"));
            sendFromPage (comboRelay, pageEvent ("requestInitialUpdate"));
            return 0;
        });

    const auto events = page.takeEvents();
    ASSERT_EQ (events.size(), 6u);

    const auto& sliderProperties = events[0].payload;
    EXPECT_EQ (events[0].eventId, "__juce__slidergain");
    EXPECT_EQ (sliderProperties["eventType"].toString(), "propertiesChanged");
    EXPECT_EQ ((double) sliderProperties["start"], -40.0);
    EXPECT_EQ ((double) sliderProperties["end"], 40.0);
    EXPECT_EQ ((double) sliderProperties["skew"], 1.0);
    EXPECT_NEAR ((double) sliderProperties["interval"], 0.1, 1e-6);
    EXPECT_EQ ((int) sliderProperties["numSteps"],
               static_cast<juce::AudioProcessorParameter&> (*host.gain).getNumSteps());
    EXPECT_EQ (sliderProperties["name"].toString(), "Gain");
    EXPECT_EQ (sliderProperties["label"].toString(), "dB");
    EXPECT_EQ ((int) sliderProperties["parameterIndex"], 0);
    EXPECT_EQ (events[1].payload["eventType"].toString(), "valueChanged");
    EXPECT_NEAR ((double) events[1].payload["value"], -12.5, 1e-4);

    EXPECT_EQ (events[2].eventId, "__juce__togglemono");
    EXPECT_EQ (events[2].payload["eventType"].toString(), "propertiesChanged");
    EXPECT_EQ ((int) events[2].payload["parameterIndex"], 1);
    // The toggle's value goes to the page as a bool, not as a number.
    EXPECT_TRUE (events[3].payload["value"].isBool());

    EXPECT_EQ (events[4].eventId, "__juce__comboBoxmode");
    EXPECT_EQ (*events[4].payload["choices"].getArray(),
               juce::Array<juce::var> ({ "Off", "Encode", "Decode" }));
    // The combo's value is the normalised index: choice 0 of 3 is 0.0.
    EXPECT_EQ ((double) events[5].payload["value"], 0.0);
}

// Only a change in value reaches the host. The repeated 1.0 inside the drag produces nothing, and
// the whole drag is a single begin/end pair.
TEST_F (RelayAttachmentTest, SliderValuesInsideADragAreOneGesture)
{
    HostRecorder recorder (*host.gain);

    onMessageThread (
        [this]
        {
            sliderAttachment =
                std::make_unique<WebSliderParameterAttachment> (*host.gain, sliderRelay, nullptr);
            sendFromPage (sliderRelay, pageEvent ("sliderDragStarted"));
            sendFromPage (sliderRelay, pageEvent ("valueChanged", 1.0));
            sendFromPage (sliderRelay,
                          pageEvent ("valueChanged", 1.0)); // unchanged: nothing to tell the host
            sendFromPage (sliderRelay, pageEvent ("valueChanged", 2.5));
            sendFromPage (sliderRelay, pageEvent ("sliderDragEnded"));
            sendFromPage (sliderRelay, pageEvent ("valueChanged", -3.0)); // outside a drag: a plain change
            return 0;
        });

    EXPECT_EQ (recorder.calls,
               juce::StringArray ({ "begin", "value 1.00", "value 2.50", "end", "value -3.00" }));
}

// An end with no start before it is ignored. A drag still open when the attachment is destroyed is
// closed with an end, so the host never sees an unbalanced gesture.
TEST_F (RelayAttachmentTest, DragEndWithoutStartAndAnOpenDragAtCloseStayBalanced)
{
    HostRecorder recorder (*host.gain);

    onMessageThread (
        [this]
        {
            sliderAttachment =
                std::make_unique<WebSliderParameterAttachment> (*host.gain, sliderRelay, nullptr);
            sendFromPage (sliderRelay, pageEvent ("sliderDragEnded"));
            sendFromPage (sliderRelay, pageEvent ("sliderDragStarted"));
            sendFromPage (sliderRelay, pageEvent ("valueChanged", 4.0));
            sliderAttachment.reset();
            return 0;
        });

    EXPECT_EQ (recorder.calls, juce::StringArray ({ "begin", "value 4.00", "end" }));
}

TEST_F (RelayAttachmentTest, TogglesAndChoicesAreCompleteGestures)
{
    HostRecorder monoRecorder (*host.mono);
    HostRecorder modeRecorder (*host.mode);

    onMessageThread (
        [this]
        {
            toggleAttachment =
                std::make_unique<WebToggleButtonParameterAttachment> (*host.mono, toggleRelay, nullptr);
            comboAttachment =
                std::make_unique<WebComboBoxParameterAttachment> (*host.mode, comboRelay, nullptr);
            sendFromPage (toggleRelay, pageEvent ("valueChanged", true));
            sendFromPage (comboRelay, pageEvent ("valueChanged", 0.5));
            sendFromPage (comboRelay, pageEvent ("valueChanged", 0.98)); // rounds to the last choice
            return 0;
        });

    EXPECT_EQ (monoRecorder.calls, juce::StringArray ({ "begin", "value 1.00", "end" }));
    EXPECT_EQ (modeRecorder.calls,
               juce::StringArray ({ "begin", "value 1.00", "end", "begin", "value 2.00", "end" }));
    EXPECT_EQ (host.mode->getIndex(), 2);
}

// A string where a bool or number belongs, and a payload that is not an object, all leave the
// parameters unchanged with no gesture.
TEST_F (RelayAttachmentTest, PageInputThatIsNotAValueOfTheRightKindIsIgnored)
{
    HostRecorder recorder (*host.mono);

    onMessageThread (
        [this]
        {
            toggleAttachment =
                std::make_unique<WebToggleButtonParameterAttachment> (*host.mono, toggleRelay, nullptr);
            sliderAttachment =
                std::make_unique<WebSliderParameterAttachment> (*host.gain, sliderRelay, nullptr);
            sendFromPage (toggleRelay, pageEvent ("valueChanged", "true"));
            sendFromPage (sliderRelay, pageEvent ("valueChanged", "window.close()"));
            sendFromPage (sliderRelay, juce::var ("not an event"));
            return 0;
        });

    EXPECT_TRUE (recorder.calls.isEmpty());
    EXPECT_EQ (host.gain->get(), 0.0f);
}

TEST_F (RelayAttachmentTest, EveryParameterChangeReachesThePageOnTheMessageThread)
{
    onMessageThread (
        [this]
        {
            connect (sliderRelay);
            connect (toggleRelay);
            connect (comboRelay);
            sliderAttachment =
                std::make_unique<WebSliderParameterAttachment> (*host.gain, sliderRelay, nullptr);
            toggleAttachment =
                std::make_unique<WebToggleButtonParameterAttachment> (*host.mono, toggleRelay, nullptr);
            comboAttachment =
                std::make_unique<WebComboBoxParameterAttachment> (*host.mode, comboRelay, nullptr);
            page.takeEvents();
            return 0;
        });

    // This test's body runs off the message thread, as a host's automation does.
    ASSERT_FALSE (juce::MessageManager::getInstance()->isThisTheMessageThread());
    // Changes made here, off the message thread, reach the page later, so the test collects events
    // until it has three or five seconds pass.
    host.gain->setValueNotifyingHost (host.gain->convertTo0to1 (6.0f));
    host.mono->setValueNotifyingHost (1.0f);
    host.mode->setValueNotifyingHost (host.mode->convertTo0to1 (1.0f));

    std::vector<SentEvent> events;
    ASSERT_TRUE (waitUntil (
        [&]
        {
            for (auto& event : page.takeEvents())
                events.push_back (event);
            return events.size() >= 3;
        },
        std::chrono::seconds (5)));

    ASSERT_EQ (events.size(), 3u);
    // Keyed by event id, because the test does not fix the order of the three relays' events.
    std::map<juce::String, juce::var> valueByEventId;
    for (const auto& event : events)
    {
        EXPECT_TRUE (event.onMessageThread);
        EXPECT_EQ (event.payload["eventType"].toString(), "valueChanged");
        valueByEventId[event.eventId] = event.payload["value"];
    }

    EXPECT_NEAR ((double) valueByEventId["__juce__slidergain"], 6.0, 1e-4);
    EXPECT_EQ (valueByEventId["__juce__togglemono"], juce::var (true));
    // The combo reports its normalised value: index 1 of 3 choices is 1 / 2 = 0.5.
    EXPECT_EQ ((double) valueByEventId["__juce__comboBoxmode"], 0.5);
}

// After webViewDestructed the relay has no view to send to, so a new value reaches no page.
TEST_F (RelayAttachmentTest, NothingIsSentOnceTheViewIsGone)
{
    onMessageThread (
        [this]
        {
            connect (sliderRelay);
            sliderRelay.webViewDestructed (&page);
            sliderRelay.setValue (3.0f);
            return 0;
        });

    EXPECT_TRUE (page.takeEvents().empty());
}
} // namespace levrin::web
