#pragma once

#include "HostedInstance.h"
#include "RunLoopTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

/** A host with a display: instances of a VST3 bundle, each processing a looped programme in
    real time on its own thread, whose editors open and close in windows of their own on request.
    It starts with one instance; more are loaded and destroyed on command. Given the run loop
    table that serves its editors, it tells what the table holds on command.

    Commands are lines of words; each answer is a JSON object. A command goes to instance 0
    unless it starts with "on <index>"; an instance keeps its index for its whole life, and a
    destroyed one's index is not given again. Message thread only. */
class EditorHost
{
public:
    EditorHost (const juce::File& bundle, juce::AudioBuffer<float> programme,
                const RunLoopTable* runLoopTable);

    /** Runs one command; failures are answered as {"error": text}. */
    juce::var run (const juce::StringArray& words);

private:
    juce::var dispatch (const juce::StringArray& words);
    juce::var dispatchToInstance (size_t index, const juce::StringArray& words);
    juce::var loadInstance();
    juce::var destroyInstance (size_t index);
    juce::var setEnvironment (const juce::String& name, const juce::String& value);
    juce::var clearEnvironment();
    juce::var runLoopHoldings() const;
    juce::var openEditor (HostedInstance& instance);
    juce::var closeEditor (HostedInstance& instance);
    juce::var setEditorWindowMapped (HostedInstance& instance, bool mapped);
    juce::var parameterValue (const HostedInstance& instance, const juce::String& name) const;
    juce::var setParameter (HostedInstance& instance, const juce::String& name, float normalisedValue);
    juce::var takeGestures (HostedInstance& instance);
    juce::var saveState (HostedInstance& instance, const juce::File& file);
    juce::var reloadFromState (size_t index, const juce::File& file);

    HostedInstance& instanceAt (size_t index) const;
    std::unique_ptr<HostedInstance> makeInstance (size_t index,
                                                  const juce::MemoryBlock& hostState = {}) const;

    const juce::File bundle;
    const juce::AudioBuffer<float> programme;
    const RunLoopTable* const runLoopTable;
    // Destroyed instances leave an empty slot, so that every index names one instance only.
    std::vector<std::unique_ptr<HostedInstance>> instances;
};
