#pragma once

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

/** Reaches the processor's private Learn state, to set up exact histories. */
struct LevrinProcessorProbe
{
    LevrinAudioProcessor& processor;

    std::vector<double>& gatingBlocks() { return processor.gatingBlocks; }
    int& gatingBlockCount() { return processor.gatingBlockCount; }
    double& learnPeak() { return processor.learnPeak; }
    double& learnSumSqL() { return processor.learnSumSqL; }
    double& learnSumSqR() { return processor.learnSumSqR; }
    int64_t& learnRmsSampleCount() { return processor.learnRmsSampleCount; }
    double& learnElapsedSamples() { return processor.learnElapsedSamples; }
    int& learnMeasurementMode() { return processor.learnMeasurementMode; }
    int& learnNumChannels() { return processor.learnNumChannels; }
    bool wasLearning() const { return processor.wasLearning; }
    std::atomic<bool>& finishPending() { return processor.finishPending; }
    SharedLearnSnapshot& publishedSnapshot() { return processor.publishedSnapshot; }
    /** One tick of the processor's message-thread timer. */
    void timerTick() { processor.timerCallback(); }
};

/** A frame generator: (frame index, channel) -> sample. */
using Signal = std::function<float (int64_t frame, int channel)>;

inline Signal sine (double frequencyHz, double sampleRate, double amplitude = 1.0, bool rightToo = true)
{
    return [=] (int64_t frame, int channel)
    {
        if (channel == 1 && ! rightToo)
            return 0.0f;
        return (float) (amplitude * std::sin (2.0 * M_PI * frequencyHz * (double) frame / sampleRate));
    };
}

inline Signal constant (float value)
{
    return [=] (int64_t, int) { return value; };
}

/** A prepared processor fed block by block from a signal, frame count tracked. */
class ProcessorRig
{
public:
    explicit ProcessorRig (double sampleRate = 48000.0, int maxBlock = 512)
        : rate (sampleRate)
    {
        processor.prepareToPlay (sampleRate, maxBlock);
    }

    /** Processes `frames` frames in blocks of `blockSize`; returns the last block. */
    juce::AudioBuffer<float> run (const Signal& signal, int64_t frames, int blockSize = 512,
                                  int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;

        for (int64_t done = 0; done < frames;)
        {
            const auto n = (int) std::min<int64_t> (blockSize, frames - done);
            buffer.setSize (numChannels, n, false, false, true);

            for (int channel = 0; channel < numChannels; ++channel)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (channel, i, signal (position + i, channel));

            processor.processBlock (buffer, midi);
            position += n;
            done += n;
        }

        return buffer;
    }

    /** Learn on, `frames` of the signal, Learn off: the stop is seen by one more frame. */
    void runLearn (const Signal& signal, int64_t frames, int blockSize = 512, int numChannels = 2)
    {
        processor.toggleLearn();
        run (signal, frames - 1, blockSize, numChannels);
        processor.toggleLearn();
        run (signal, 1, blockSize, numChannels);
    }

    int64_t seconds (double s) const { return (int64_t) std::llround (s * rate); }

    void setParameter (const char* id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float parameter (const char* id) const { return processor.parameters.getRawParameterValue (id)->load(); }

    /** Runs the Learn finish that a stop triggered, as the message thread would. */
    void deliverFinish() { processor.finishLearnIfPending(); }

    LevrinAudioProcessor processor;
    LevrinProcessorProbe probe{ processor };
    double rate;
    int64_t position = 0;
};
