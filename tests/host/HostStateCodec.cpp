/*
 * Converts between the state a JUCE host stores and the plug-in's XML. Reading unwraps the host's
 * binary XML, decodes the base64 text of its IComponent child, then parses that as binary XML.
 * Writing builds the same layers in the other order. Any layer that fails to parse gives nullptr.
 */
#include "HostStateCodec.h"

std::unique_ptr<juce::XmlElement>
HostStateCodec::pluginStateFromHostState (const juce::MemoryBlock& hostState)
{
    const auto hostXml =
        juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (hostXml == nullptr)
        return nullptr;

    const auto* component = hostXml->getChildByName (kComponentTag);

    if (component == nullptr)
        return nullptr;

    juce::MemoryBlock componentState;

    if (! componentState.fromBase64Encoding (component->getAllSubText()))
        return nullptr;

    // Parsing stops at the blob's own length field, so a client section that follows it is not
    // read.
    return juce::AudioProcessor::getXmlFromBinary (componentState.getData(), (int) componentState.getSize());
}

juce::MemoryBlock HostStateCodec::hostStateWithPluginState (const juce::XmlElement& pluginState)
{
    juce::MemoryBlock componentState;
    juce::AudioProcessor::copyXmlToBinary (pluginState, componentState);

    juce::XmlElement hostXml (kHostRootTag);
    hostXml.createNewChildElement (kComponentTag)->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (hostXml, hostState);
    return hostState;
}
