/*
 * Binds a parameter to a toggle relay as a boolean. A parameter value at or above half of the
 * normalised range shows as on. A page toggle sets the parameter to the end of its range, as one
 * complete gesture. Name and index go to the page on construction and on request, followed by the
 * state.
 */
#include "WebToggleButtonParameterAttachment.h"

namespace levrin::web
{
WebToggleButtonParameterAttachment::WebToggleButtonParameterAttachment (
    juce::RangedAudioParameter& parameterIn, WebToggleButtonRelay& relayIn, juce::UndoManager* undoManager)
    : parameter (parameterIn)
    , relay (relayIn)
    , attachment (
          parameterIn,
          [this] (float newValue) { relay.setToggleState (parameter.convertTo0to1 (newValue) >= 0.5f); },
          undoManager)
{
    relay.addListener (this);
    sendInitialUpdate();
}

WebToggleButtonParameterAttachment::~WebToggleButtonParameterAttachment()
{
    relay.removeListener (this);
}

void WebToggleButtonParameterAttachment::toggleStateChanged (bool newState)
{
    // For a 0..10 parameter, true sets 10 and false sets 0.
    attachment.setValueAsCompleteGesture (parameter.convertFrom0to1 (newState ? 1.0f : 0.0f));
}

void WebToggleButtonParameterAttachment::initialUpdateRequested()
{
    sendInitialUpdate();
}

void WebToggleButtonParameterAttachment::sendInitialUpdate()
{
    juce::NamedValueSet properties;
    properties.set ("name", parameter.getName (1024));
    properties.set ("parameterIndex", parameter.getParameterIndex());
    relay.sendProperties (properties);
    attachment.sendInitialUpdate();
}
} // namespace levrin::web
