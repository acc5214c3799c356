/*
 * Turns command lines into calls on hosted plug-in instances and answers each with a JSON object.
 * run catches any std::exception thrown below it, so a failure from fail or from an instance
 * becomes {"error": text} and the host keeps running. dispatch handles the host-wide commands and
 * "on <index>" routing, and hands every other line to instance 0; dispatchToInstance deals with
 * destroy and reload at the slot level, then looks up a live instance for the rest. Instances sit
 * in a vector of owning pointers whose slots are emptied, never erased, and makeInstance places
 * each window by its index.
 */
#include "EditorHost.h"

#include "HostStateCodec.h"

#include <cstdlib>
#include <stdexcept>

namespace
{
// Side by side, so that every editor of a few instances can be seen and clicked.
constexpr int kWindowLeft = 40, kWindowTop = 40, kWindowSpacing = 420, kWindowsAcross = 3;

// Each failure leaves by this exception so that run can answer it as an error object.
[[noreturn]] void fail (const juce::String& message)
{
    throw std::runtime_error (message.toStdString());
}

// The var takes the reference-counted DynamicObject, so the object made with new is freed with the
// last var that holds it.
juce::var makeObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* object = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        object->setProperty (name, value);
    return juce::var (object);
}

// Only a nonempty run of decimal digits passes: "2" gives 2, while "-1", "1.5" or a missing word
// are answered as errors.
size_t parseIndex (const juce::String& word)
{
    if (word.isEmpty() || ! word.containsOnly ("0123456789"))
        fail ("not an instance index: " + word);

    return (size_t) word.getLargeIntValue();
}
} // namespace

EditorHost::EditorHost (const juce::File& bundleToLoad, juce::AudioBuffer<float> programmeToLoop,
                        const RunLoopTable* editorsRunLoopTable)
    : bundle (bundleToLoad)
    , programme (std::move (programmeToLoop))
    , runLoopTable (editorsRunLoopTable)
{
    // Instance 0 exists from the start, so a line without "on <index>" has a target at once.
    instances.push_back (makeInstance (0));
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
    // StringArray answers an empty string for an index out of range, so an empty line falls
    // through to instance 0 and is answered as an unknown command, and "on" alone fails in
    // parseIndex.
    const auto& command = words[0];

    // "on 1 set 0.5 Gain" goes to instance 1 as the words "set 0.5 Gain".
    if (command == "on")
        return dispatchToInstance (parseIndex (words[1]),
                                   juce::StringArray (words.begin() + 2, words.size() - 2));
    if (command == "load")
        return loadInstance();
    // Joining from word 2 keeps spaces in the value: "setenv A b c" sets A to "b c".
    if (command == "setenv")
        return setEnvironment (words[1], words.joinIntoString (" ", 2));
    if (command == "clearenv")
        return clearEnvironment();
    if (command == "runloop")
        return runLoopHoldings();

    return dispatchToInstance (0, words);
}

juce::var EditorHost::dispatchToInstance (size_t index, const juce::StringArray& words)
{
    const auto& command = words[0];
    // Parameter names hold spaces: they are the rest of the line.
    const auto rest = words.joinIntoString (" ", 1);

    // These two act on the slot itself and check the index in their own bodies, so they come
    // before the lookup below.
    if (command == "destroy")
        return destroyInstance (index);
    if (command == "reload")
        return reloadFromState (index, juce::File (rest));

    // Throws for an index past the end or an emptied slot, so every command below has a live
    // instance.
    auto& instance = instanceAt (index);

    if (command == "open")
        return openEditor (instance);
    if (command == "close")
        return closeEditor (instance);
    if (command == "hide" || command == "show")
        return setEditorWindowMapped (instance, command == "show");
    if (command == "get")
        return parameterValue (instance, rest);
    // "set 0.25 Output Gain" sets the parameter named "Output Gain" to 0.25.
    if (command == "set")
        return setParameter (instance, words.joinIntoString (" ", 2), words[1].getFloatValue());
    if (command == "gestures")
        return takeGestures (instance);
    if (command == "save")
        return saveState (instance, juce::File (rest));

    fail ("unknown command: " + command);
}

juce::var EditorHost::loadInstance()
{
    // The new index is the vector's size, so indices only grow and an emptied slot is never handed
    // out again.
    const auto index = instances.size();
    instances.push_back (makeInstance (index));
    return makeObject ({ { "instance", (int) index } });
}

juce::var EditorHost::destroyInstance (size_t index)
{
    // As a host removing a plug-in from its track: an open editor goes with the instance.
    instanceAt (index);
    // The slot stays as null, so later commands to this index fail with "no instance" while other
    // indices are untouched.
    instances[index].reset();
    return makeObject ({ { "destroyed", true } });
}

// Overwrite is on, so an existing variable is replaced; an empty name is refused before setenv is
// called.
juce::var EditorHost::setEnvironment (const juce::String& name, const juce::String& value)
{
    // Programs the plug-in starts from now on inherit the variable.
    if (name.isEmpty() || ::setenv (name.toRawUTF8(), value.toRawUTF8(), 1) != 0)
        fail ("cannot set the environment variable " + name);

    return makeObject ({ { "set", name } });
}

juce::var EditorHost::clearEnvironment()
{
    // As some hosts do before they start their plug-ins' processes; the C library's environment
    // pointer is null afterwards.
    if (::clearenv() != 0)
        fail ("cannot clear the environment");

    return makeObject ({ { "cleared", true } });
}

juce::var EditorHost::runLoopHoldings() const
{
    if (runLoopTable == nullptr)
        fail ("the editors share the framework's run loop, which tells nothing");

    // The counts are cast to int because var has no unsigned type to hold them.
    const auto holdings = runLoopTable->getHoldings();
    return makeObject ({ { "registrations", (int) holdings.registrations },
                         { "descriptors", (int) holdings.descriptors },
                         { "abandoned", (int) holdings.abandoned } });
}

juce::var EditorHost::openEditor (HostedInstance& instance)
{
    // On an editor that is already open this answers its current bounds without making another
    // window.
    const auto bounds = instance.openEditor();
    return makeObject ({ { "x", bounds.getX() },
                         { "y", bounds.getY() },
                         { "width", bounds.getWidth() },
                         { "height", bounds.getHeight() } });
}

juce::var EditorHost::closeEditor (HostedInstance& instance)
{
    instance.closeEditor();
    return makeObject ({ { "closed", true } });
}

juce::var EditorHost::setEditorWindowMapped (HostedInstance& instance, bool mapped)
{
    instance.setEditorWindowMapped (mapped);
    return makeObject ({ { "mapped", mapped } });
}

juce::var EditorHost::parameterValue (const HostedInstance& instance, const juce::String& name) const
{
    const auto& parameter = instance.getParameter (name);
    return makeObject ({ { "value", parameter.getValue() }, { "text", parameter.getCurrentValueAsText() } });
}

juce::var EditorHost::setParameter (HostedInstance& instance, const juce::String& name, float normalisedValue)
{
    // The value is read back rather than echoed, so the answer shows what the parameter holds
    // after the set.
    instance.getParameter (name).setValueNotifyingHost (normalisedValue);
    return parameterValue (instance, name);
}

juce::var EditorHost::takeGestures (HostedInstance& instance)
{
    // The recorder empties its counts here, so a parameter with no gesture since the last call is
    // absent and an empty object means none.
    auto* byName = new juce::DynamicObject();
    for (const auto& [name, count] : instance.takeGestures())
        byName->setProperty (name, makeObject ({ { "begins", count.begins }, { "ends", count.ends } }));
    return juce::var (byName);
}

juce::var EditorHost::saveState (HostedInstance& instance, const juce::File& file)
{
    const auto hostState = instance.saveState();

    // The host's state is written as it stands, and reload reads back exactly these bytes; the
    // file stays written even when the decoding below fails.
    if (! file.replaceWithData (hostState.getData(), hostState.getSize()))
        fail ("cannot write " + file.getFullPathName());

    const auto pluginState = HostStateCodec::pluginStateFromHostState (hostState);
    if (pluginState == nullptr)
        fail ("the saved state holds no plug-in document");

    return makeObject (
        { { "uiLanguage", pluginState->getStringAttribute ("uiLanguage") },
          { "pluginState", pluginState->toString (juce::XmlElement::TextFormat().singleLine()) } });
}

juce::var EditorHost::reloadFromState (size_t index, const juce::File& file)
{
    // The file is read before the instance is touched, so an unreadable file leaves the old
    // instance running.
    juce::MemoryBlock hostState;
    if (! file.loadFileAsData (hostState))
        fail ("cannot read " + file.getFullPathName());

    // The old instance goes before the new one comes, as when a host reopens a session.
    instanceAt (index);
    // If making the new instance throws, the slot stays empty and the index answers "no instance"
    // from then on.
    instances[index].reset();
    instances[index] = makeInstance (index, hostState);
    return makeObject ({ { "reloaded", true } });
}

HostedInstance& EditorHost::instanceAt (size_t index) const
{
    if (index >= instances.size() || instances[index] == nullptr)
        fail ("no instance " + juce::String ((juce::uint64) index));

    return *instances[index];
}

std::unique_ptr<HostedInstance> EditorHost::makeInstance (size_t index,
                                                          const juce::MemoryBlock& hostState) const
{
    // Three columns 420 pixels apart in one row: index 4 gives column 1 and x = 460, and index 3
    // opens at the same place as index 0.
    const auto column = (int) (index % kWindowsAcross);
    const juce::Point<int> windowPosition (kWindowLeft + column * kWindowSpacing, kWindowTop);
    return std::make_unique<HostedInstance> (bundle, programme, windowPosition, hostState);
}
