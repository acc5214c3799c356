#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <mutex>

/** Counts the change gestures a plug-in reports to its host, per parameter name. Gestures may
    be reported on any thread. */
class GestureRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    struct Count
    {
        int begins = 0;
        int ends = 0;
    };

    explicit GestureRecorder (juce::AudioProcessor& plugin);
    ~GestureRecorder() override;

    /** The counts since the last call, by parameter name; the counts start again from zero. */
    std::map<juce::String, Count> takeCounts();

private:
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    juce::AudioProcessor& plugin;
    std::mutex countsLock;
    std::map<juce::String, Count> counts;
};
