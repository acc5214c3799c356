/*
 * Binds a continuous parameter to a slider relay. The ParameterAttachment passes the parameter's
 * scaled value to relay.setValue, and page values come back through sliderValueChanged. A drag
 * start and end bracket those values into one host gesture, and gestureInProgress keeps the begin
 * and end calls paired. Range, skew, steps, interval, name, label and index go to the page on
 * construction and on request, followed by the value.
 */
#include "WebSliderParameterAttachment.h"

namespace levrin::web
{
WebSliderParameterAttachment::WebSliderParameterAttachment (juce::RangedAudioParameter& parameterIn,
                                                            WebSliderRelay& relayIn,
                                                            juce::UndoManager* undoManager)
    : parameter (parameterIn)
    , relay (relayIn)
    , attachment (
          parameterIn, [this] (float newValue) { relay.setValue (newValue); }, undoManager)
{
    relay.addListener (this);
    sendInitialUpdate();
}

WebSliderParameterAttachment::~WebSliderParameterAttachment()
{
    relay.removeListener (this);

    // A page that goes mid-drag must not leave the host inside a gesture.
    if (gestureInProgress)
        attachment.endGesture();
}

void WebSliderParameterAttachment::sliderValueChanged (WebSliderRelay*)
{
    // Reads the value the relay has just stored from the page event.
    attachment.setValueAsPartOfGesture (relay.getValue());
}

void WebSliderParameterAttachment::sliderDragStarted (WebSliderRelay*)
{
    // A repeated drag start without an end is ignored, so the host never sees two nested
    // beginGesture calls.
    if (gestureInProgress)
        return;

    gestureInProgress = true;
    attachment.beginGesture();
}

void WebSliderParameterAttachment::sliderDragEnded (WebSliderRelay*)
{
    // An end with no matching start is ignored, so endGesture is never called unpaired.
    if (! gestureInProgress)
        return;

    gestureInProgress = false;
    attachment.endGesture();
}

void WebSliderParameterAttachment::initialUpdateRequested (WebSliderRelay*)
{
    sendInitialUpdate();
}

void WebSliderParameterAttachment::sendInitialUpdate()
{
    relay.sendProperties (properties());
    attachment.sendInitialUpdate();
}

juce::NamedValueSet WebSliderParameterAttachment::properties() const
{
    const auto& range = parameter.getNormalisableRange();

    juce::NamedValueSet result;
    result.set ("start", range.start);
    result.set ("end", range.end);
    result.set ("skew", range.skew);
    result.set ("name", parameter.getName (1024));
    result.set ("label", parameter.getLabel());
    result.set ("numSteps", parameter.getNumSteps());
    result.set ("interval", range.interval);
    result.set ("parameterIndex", parameter.getParameterIndex());
    return result;
}
} // namespace levrin::web
