#include "PluginEditor.h"

#include "PluginProcessor.h"

LevrinAudioProcessorEditor::LevrinAudioProcessorEditor (LevrinAudioProcessor& p)
    : GenericAudioProcessorEditor (p)
{
    setSize (380, 500);
}
