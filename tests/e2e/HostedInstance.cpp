// Owns one loaded plug-in with its session, gesture recorder, real-time audio thread and, while
// open, its editor and window. The constructor prepares the session at 48 kHz in 512-sample blocks
// and restores any given host state before the audio thread starts, so playback begins from the
// restored state. The editor and its window are made together on the first openEditor and dropped
// together by closeEditor.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "HostedInstance.h"

#include <stdexcept>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSizeSamples = 512;
} // namespace

HostedInstance::HostedInstance (const juce::File& bundle, const juce::AudioBuffer<float>& programme,
                                juce::Point<int> windowPlace, const juce::MemoryBlock& hostState)
    : session (std::make_unique<PluginSession> (bundle))
    , windowPosition (windowPlace)
{
    session->prepare (kSampleRate, kBlockSizeSamples);

    // An empty block means a fresh instance with the plug-in's own defaults.
    if (! hostState.isEmpty())
        session->restoreState (hostState);

    auto& plugin = session->getInstance();
    gestures = std::make_unique<GestureRecorder> (plugin);
    audio = std::make_unique<RealtimeAudioThread> (plugin, programme, kSampleRate, kBlockSizeSamples);
    audio->start();
}

juce::Rectangle<int> HostedInstance::openEditor()
{
    if (editor == nullptr)
    {
        editor.reset (session->getInstance().createEditorIfNeeded());

        // Without an editor no window is made, and the host answers the exception as an error.
        if (editor == nullptr)
            throw std::runtime_error ("the plug-in made no editor");

        window = std::make_unique<PluginWindow> (session->getDescription().name, *editor, windowPosition);
    }

    return editor->getScreenBounds();
}

void HostedInstance::closeEditor()
{
    // The window lets go of the editor first; the plug-in's view is then removed and deleted.
    window.reset();
    editor.reset();
}

void HostedInstance::setEditorWindowMapped (bool mapped)
{
    // Hiding or showing works only while the editor is open; otherwise the host answers an error.
    if (window == nullptr)
        throw std::runtime_error ("the editor is not open");

    window->setVisible (mapped);

    // As a toolkit host does at once: the framework would send the request with its next event.
    juce::X11Symbols::getInstance()->xSync (juce::XWindowSystem::getInstance()->getDisplay(), False);
}

juce::AudioProcessorParameter& HostedInstance::getParameter (const juce::String& name) const
{
    return session->getParameter (name);
}

std::map<juce::String, GestureRecorder::Count> HostedInstance::takeGestures()
{
    return gestures->takeCounts();
}

juce::MemoryBlock HostedInstance::saveState()
{
    return session->saveState();
}
