/*
 * Loads the first plug-in class found in a VST3 bundle through JUCE's VST3 format and drives that
 * instance the way a host does. The constructor describes the bundle and creates the instance.
 * prepare then sets the rate and block size that render cuts the programme into. The destructor
 * releases resources only when prepare has run. Each failure goes through fail, which throws
 * std::runtime_error with a message naming what was missing.
 */
#include "PluginSession.h"

#include <stdexcept>

namespace
{
// Only the rate and block size the instance is created with; prepare sets the ones used for
// rendering.
constexpr double kCreationSampleRate = 48000.0;
constexpr int kCreationBlockSizeSamples = 512;

[[noreturn]] void fail (const juce::String& message)
{
    throw std::runtime_error (message.toStdString());
}
} // namespace

PluginSession::PluginSession (const juce::File& bundle)
    : description (describeBundle (format, bundle))
{
    juce::String error;
    plugin = format.createInstanceFromDescription (description, kCreationSampleRate,
                                                   kCreationBlockSizeSamples, error);

    // On failure, error holds the format's reason, and it goes into the message.
    if (plugin == nullptr)
        fail ("cannot create " + description.name + ": " + error);
}

PluginSession::~PluginSession()
{
    // preparedBlockSizeSamples stays 0 until prepare succeeds, so an instance that was never
    // prepared is not released.
    if (preparedBlockSizeSamples > 0)
        plugin->releaseResources();
}

juce::PluginDescription PluginSession::describeBundle (juce::VST3PluginFormat& vst3, const juce::File& bundle)
{
    if (! bundle.isDirectory())
        fail ("no VST3 bundle at " + bundle.getFullPathName());

    juce::OwnedArray<juce::PluginDescription> found;
    vst3.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
        fail ("no plug-in class in " + bundle.getFullPathName());

    // A bundle can list several classes; the first one found is the one loaded.
    return *found.getFirst();
}

juce::Array<juce::AudioProcessorParameter*> PluginSession::getParameters() const
{
    return plugin->getParameters();
}

juce::AudioProcessorParameter& PluginSession::getParameter (const juce::String& name) const
{
    // Names are compared after truncation to 256 characters. The first match wins, and no match
    // throws.
    for (auto* parameter : plugin->getParameters())
        if (parameter->getName (256) == name)
            return *parameter;

    fail ("no parameter named " + name);
}

void PluginSession::setParameter (const juce::String& name, float normalisedValue)
{
    getParameter (name).setValueNotifyingHost (normalisedValue);
}

void PluginSession::prepare (double sampleRate, int blockSizeSamples)
{
    // The stereo check comes before any preparation, so a failure leaves preparedBlockSizeSamples
    // at 0 and render still refuses to run.
    if (plugin->getTotalNumInputChannels() != 2 || plugin->getTotalNumOutputChannels() != 2)
        fail ("the plug-in's main buses are not stereo");

    plugin->setRateAndBufferSizeDetails (sampleRate, blockSizeSamples);
    plugin->prepareToPlay (sampleRate, blockSizeSamples);
    preparedBlockSizeSamples = blockSizeSamples;
}

void PluginSession::render (juce::AudioBuffer<float>& programme)
{
    if (preparedBlockSizeSamples <= 0)
        fail ("render before prepare");

    juce::MidiBuffer noMidi;

    for (int start = 0; start < programme.getNumSamples(); start += preparedBlockSizeSamples)
    {
        const auto length = juce::jmin (preparedBlockSizeSamples, programme.getNumSamples() - start);
        // This buffer points into the programme's own channel data from start, so the plug-in
        // writes in place. The last block can be shorter: 1000 samples in blocks of 512 give 512,
        // then 488.
        juce::AudioBuffer<float> block (programme.getArrayOfWritePointers(), programme.getNumChannels(),
                                        start, length);
        plugin->processBlock (block, noMidi);
    }
}

juce::MemoryBlock PluginSession::saveState()
{
    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);

    // An empty state counts as a failure, so restoreState is never handed one from here.
    if (hostState.isEmpty())
        fail ("the plug-in saved no state");

    return hostState;
}

void PluginSession::restoreState (const juce::MemoryBlock& hostState)
{
    plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());
}
