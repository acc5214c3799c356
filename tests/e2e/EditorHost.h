#pragma once

#include "GestureRecorder.h"
#include "PluginSession.h"
#include "PluginWindow.h"
#include "RealtimeAudioThread.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** A host with a display: one instance of a VST3 bundle processing a looped programme in real
    time on its own thread, whose editor opens and closes in a window on request.

    Commands are lines of words; each answer is a JSON object. Message thread only. */
class EditorHost
{
public:
    EditorHost (const juce::File& bundle, juce::AudioBuffer<float> programme);
    ~EditorHost();

    /** Runs one command; failures are answered as {"error": text}. */
    juce::var run (const juce::StringArray& words);

private:
    juce::var dispatch (const juce::StringArray& words);
    juce::var openEditor();
    juce::var closeEditor();
    juce::var parameterValue (const juce::String& name) const;
    juce::var setParameter (const juce::String& name, float normalisedValue);
    juce::var takeGestures();
    juce::var saveState (const juce::File& file);
    juce::var reloadFromState (const juce::File& file);

    /** Creates and prepares a fresh instance, gives it the state when there is one, and starts
        playing through it. */
    void loadInstance (const juce::MemoryBlock& hostState = {});
    void unloadInstance();

    const juce::File bundle;
    const juce::AudioBuffer<float> programme;
    std::unique_ptr<PluginSession> session;
    std::unique_ptr<GestureRecorder> gestures;
    std::unique_ptr<RealtimeAudioThread> audio;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<PluginWindow> window;
};
