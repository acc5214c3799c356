#include "EditorHost.h"

#include "HostStateCodec.h"

#include <stdexcept>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSizeSamples = 512;

[[noreturn]] void fail (const juce::String& message)
{
    throw std::runtime_error (message.toStdString());
}

juce::var makeObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* object = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        object->setProperty (name, value);
    return juce::var (object);
}
} // namespace

EditorHost::EditorHost (const juce::File& bundleToLoad, juce::AudioBuffer<float> programmeToLoop)
    : bundle (bundleToLoad)
    , programme (std::move (programmeToLoop))
{
    loadInstance();
}

EditorHost::~EditorHost()
{
    unloadInstance();
}

juce::var EditorHost::run (const juce::StringArray& words)
{
    try
    {
        return dispatch (words);
    }
    catch (const std::exception& error)
    {
        return makeObject ({ { "error", juce::String (error.what()) } });
    }
}

juce::var EditorHost::dispatch (const juce::StringArray& words)
{
    const auto& command = words[0];
    // Parameter names hold spaces: they are the rest of the line.
    const auto rest = words.joinIntoString (" ", 1);

    if (command == "open")
        return openEditor();
    if (command == "close")
        return closeEditor();
    if (command == "get")
        return parameterValue (rest);
    if (command == "set")
        return setParameter (words.joinIntoString (" ", 2), words[1].getFloatValue());
    if (command == "gestures")
        return takeGestures();
    if (command == "save")
        return saveState (juce::File (rest));
    if (command == "reload")
        return reloadFromState (juce::File (rest));

    fail ("unknown command: " + command);
}

juce::var EditorHost::openEditor()
{
    if (editor == nullptr)
    {
        editor.reset (session->getInstance().createEditorIfNeeded());

        if (editor == nullptr)
            fail ("the plug-in made no editor");

        window = std::make_unique<PluginWindow> (session->getDescription().name, *editor);
    }

    const auto bounds = editor->getScreenBounds();
    return makeObject ({ { "x", bounds.getX() },
                         { "y", bounds.getY() },
                         { "width", bounds.getWidth() },
                         { "height", bounds.getHeight() } });
}

juce::var EditorHost::closeEditor()
{
    // The window lets go of the editor first; the plug-in's view is then removed and deleted.
    window.reset();
    editor.reset();
    return makeObject ({ { "closed", true } });
}

juce::var EditorHost::parameterValue (const juce::String& name) const
{
    const auto& parameter = session->getParameter (name);
    return makeObject ({ { "value", parameter.getValue() }, { "text", parameter.getCurrentValueAsText() } });
}

juce::var EditorHost::setParameter (const juce::String& name, float normalisedValue)
{
    session->getParameter (name).setValueNotifyingHost (normalisedValue);
    return parameterValue (name);
}

juce::var EditorHost::takeGestures()
{
    auto* byName = new juce::DynamicObject();
    for (const auto& [name, count] : gestures->takeCounts())
        byName->setProperty (name, makeObject ({ { "begins", count.begins }, { "ends", count.ends } }));
    return juce::var (byName);
}

juce::var EditorHost::saveState (const juce::File& file)
{
    const auto hostState = session->saveState();

    if (! file.replaceWithData (hostState.getData(), hostState.getSize()))
        fail ("cannot write " + file.getFullPathName());

    const auto pluginState = HostStateCodec::pluginStateFromHostState (hostState);
    if (pluginState == nullptr)
        fail ("the saved state holds no plug-in document");

    return makeObject (
        { { "uiLanguage", pluginState->getStringAttribute ("uiLanguage") },
          { "pluginState", pluginState->toString (juce::XmlElement::TextFormat().singleLine()) } });
}

juce::var EditorHost::reloadFromState (const juce::File& file)
{
    juce::MemoryBlock hostState;
    if (! file.loadFileAsData (hostState))
        fail ("cannot read " + file.getFullPathName());

    unloadInstance();
    loadInstance (hostState);
    return makeObject ({ { "reloaded", true } });
}

void EditorHost::loadInstance (const juce::MemoryBlock& hostState)
{
    session = std::make_unique<PluginSession> (bundle);
    session->prepare (kSampleRate, kBlockSizeSamples);

    if (! hostState.isEmpty())
        session->restoreState (hostState);

    auto& plugin = session->getInstance();
    gestures = std::make_unique<GestureRecorder> (plugin);
    audio = std::make_unique<RealtimeAudioThread> (plugin, programme, kSampleRate, kBlockSizeSamples);
    audio->start();
}

void EditorHost::unloadInstance()
{
    closeEditor();
    audio.reset();
    gestures.reset();
    session.reset();
}
