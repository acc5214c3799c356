#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Plays a programme through a plug-in in a loop, one block every block length of wall-clock
    time, as a host's audio callback does; the plug-in must be prepared for the block size. */
class RealtimeAudioThread : private juce::Thread
{
public:
    RealtimeAudioThread (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float> programme,
                         double sampleRate, int blockSizeSamples);
    ~RealtimeAudioThread() override;

    void start();
    void stop();

private:
    void run() override;
    void processNextBlock (juce::AudioBuffer<float>& block, juce::MidiBuffer& noMidi);

    juce::AudioPluginInstance& plugin;
    const juce::AudioBuffer<float> programme;
    const double blockLengthMs;
    const int blockSizeSamples;
    int programmePosition = 0;
};
