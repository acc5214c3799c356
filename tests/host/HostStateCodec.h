#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Reads and writes the plug-in's own state inside the state a JUCE host stores.

    The host keeps an XML document with the component's state as base64 text; the
    component's state is the plug-in's binary XML blob, which the plug-in's client
    may follow with a section of its own that the blob's length field excludes.
*/
class HostStateCodec
{
public:
    /** The plug-in's XML document, or nullptr when the host state holds none. */
    static std::unique_ptr<juce::XmlElement> pluginStateFromHostState (const juce::MemoryBlock& hostState);

    /** A host state that gives the component exactly this document, as a stored session would. */
    static juce::MemoryBlock hostStateWithPluginState (const juce::XmlElement& pluginState);

private:
    static constexpr const char* kHostRootTag = "VST3PluginState";
    static constexpr const char* kComponentTag = "IComponent";
};
