/*
 * Binds a discrete parameter to a combo-box relay in both directions. A parameter change reaches
 * the relay through the ParameterAttachment callback, normalised before setValue. A page choice
 * comes back through valueChanged, snapped to a whole index and applied as one complete gesture.
 * The name, index and choice strings go to the page on construction and again whenever the page
 * asks.
 */
#include "WebComboBoxParameterAttachment.h"

namespace levrin::web
{
WebComboBoxParameterAttachment::WebComboBoxParameterAttachment (juce::RangedAudioParameter& parameterIn,
                                                                WebComboBoxRelay& relayIn,
                                                                juce::UndoManager* undoManager)
    : parameter (parameterIn)
    , relay (relayIn)
    , choices (parameterIn.getAllValueStrings())
    , attachment (
          parameterIn, [this] (float newValue) { relay.setValue (parameter.convertTo0to1 (newValue)); },
          undoManager)
{
    relay.addListener (this);
    sendInitialUpdate();
}

WebComboBoxParameterAttachment::~WebComboBoxParameterAttachment()
{
    relay.removeListener (this);
}

void WebComboBoxParameterAttachment::valueChanged (float newNormalisedValue)
{
    // The page's value is index / (choices - 1); land exactly on the chosen index.
    const auto lastIndex = juce::jmax (1, choices.size() - 1);
    // With four choices lastIndex is 3, so a page value of 0.4 gives 1.2, which rounds to index 1,
    // and the parameter gets 1/3 converted from 0..1. jmax stops a single-choice list from
    // dividing by zero.
    const auto index = juce::roundToInt (newNormalisedValue * (float) lastIndex);
    attachment.setValueAsCompleteGesture (parameter.convertFrom0to1 ((float) index / (float) lastIndex));
}

void WebComboBoxParameterAttachment::initialUpdateRequested()
{
    sendInitialUpdate();
}

void WebComboBoxParameterAttachment::sendInitialUpdate()
{
    juce::NamedValueSet properties;
    properties.set ("name", parameter.getName (1024));
    properties.set ("parameterIndex", parameter.getParameterIndex());
    juce::Array<juce::var> choiceList;
    for (const auto& choice : choices)
        choiceList.add (choice);

    properties.set ("choices", choiceList);
    relay.sendProperties (properties);
    // The properties go before the value, so the page has its choices when the value arrives.
    attachment.sendInitialUpdate();
}
} // namespace levrin::web
