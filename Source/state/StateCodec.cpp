#include "StateCodec.h"

namespace StateCodec
{
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes)
{
    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}

void dropNonFiniteValues (juce::ValueTree& state)
{
    static const juce::Identifier valueProperty ("value");

    for (auto child : state)
    {
        if (! child.hasProperty (valueProperty))
            continue;

        const auto value = child[valueProperty].toString().getDoubleValue();

        if (! std::isfinite (value))
            child.removeProperty (valueProperty, nullptr);
    }
}
} // namespace StateCodec
