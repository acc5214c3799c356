#pragma once

#include "GestureRecorder.h"
#include "PluginSession.h"
#include "PluginWindow.h"
#include "RealtimeAudioThread.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** One instance of a VST3 bundle in the host: prepared, given a host state when there is one,
    processing a looped programme in real time on its own thread from construction on, with an
    editor that opens and closes in a window of its own on request.

    Message thread only; failures throw std::runtime_error. */
class HostedInstance
{
public:
    HostedInstance (const juce::File& bundle, const juce::AudioBuffer<float>& programme,
                    juce::Point<int> windowPosition, const juce::MemoryBlock& hostState = {});

    /** Opens the editor unless it is open; its place on the screen. */
    juce::Rectangle<int> openEditor();
    void closeEditor();

    /** Hides or shows the host's window around the editor, as a host that hides its plug-in
        window on close instead of destroying the editor: the plug-in is not told. */
    void setEditorWindowMapped (bool mapped);

    juce::AudioProcessorParameter& getParameter (const juce::String& name) const;
    std::map<juce::String, GestureRecorder::Count> takeGestures();
    juce::MemoryBlock saveState();

private:
    // Declared in the order of building up: going away in reverse, the window lets go of the
    // editor, the plug-in's view is then removed and deleted, and the audio stops before the
    // instance goes.
    std::unique_ptr<PluginSession> session;
    std::unique_ptr<GestureRecorder> gestures;
    std::unique_ptr<RealtimeAudioThread> audio;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<PluginWindow> window;
    const juce::Point<int> windowPosition;
};
