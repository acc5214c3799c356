/*
 * Feeds a plug-in blocks copied from a looped programme on a high-priority thread, paced to
 * wall-clock time as an audio callback would be. The constructor only stores the plug-in, takes
 * the programme by move and derives the block length. start launches run, which alternates
 * processNextBlock with a sleep until the next block is due. stop and the destructor ask the
 * thread to exit and wait up to 2000 ms for it.
 */
#include "RealtimeAudioThread.h"

RealtimeAudioThread::RealtimeAudioThread (juce::AudioPluginInstance& pluginToPlay,
                                          juce::AudioBuffer<float> toLoop, double sampleRate, int blockSize)
    : juce::Thread ("Levrin host audio")
    , plugin (pluginToPlay)
    , programme (std::move (toLoop))
    , blockLengthMs (1000.0 * blockSize / sampleRate)
    , blockSizeSamples (blockSize)
{
}

RealtimeAudioThread::~RealtimeAudioThread()
{
    // Stopping here joins the thread before the programme and the plug-in reference go away, so
    // run never reads them afterwards.
    stop();
}

void RealtimeAudioThread::start()
{
    startThread (juce::Thread::Priority::highest);
}

void RealtimeAudioThread::stop()
{
    stopThread (2000);
}

void RealtimeAudioThread::run()
{
    // Made once and reused for every block; it has as many channels as the programme.
    juce::AudioBuffer<float> block (programme.getNumChannels(), blockSizeSamples);
    juce::MidiBuffer noMidi;
    // The first deadline is now, so the first block is processed at once.
    auto nextBlockDueMs = juce::Time::getMillisecondCounterHiRes();

    while (! threadShouldExit())
    {
        processNextBlock (block, noMidi);
        nextBlockDueMs += blockLengthMs;

        // A late block is not made up for: the clock restarts from now, as after an xrun.
        const auto waitMs = nextBlockDueMs - juce::Time::getMillisecondCounterHiRes();
        // Rounding up keeps the sleep from ending before the due time: a wait of 3.2 ms sleeps 4
        // ms.
        if (waitMs > 0.0)
            wait ((int) std::ceil (waitMs));
        else
            nextBlockDueMs = juce::Time::getMillisecondCounterHiRes();
    }
}

void RealtimeAudioThread::processNextBlock (juce::AudioBuffer<float>& block, juce::MidiBuffer& noMidi)
{
    for (int sample = 0; sample < blockSizeSamples; ++sample)
    {
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            block.setSample (channel, sample, programme.getSample (channel, programmePosition));

        // Wraps independently of block boundaries: in a 480000-sample programme, position 479999
        // is followed by 0 in the middle of a block.
        programmePosition = (programmePosition + 1) % programme.getNumSamples();
    }

    plugin.processBlock (block, noMidi);
}
