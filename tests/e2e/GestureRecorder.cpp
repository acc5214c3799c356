/*
 * Listens to every parameter of one plug-in from construction to destruction and tallies gesture
 * begins and ends by name under one mutex, which takeCounts also holds while it hands the map
 * over.
 */
#include "GestureRecorder.h"

GestureRecorder::GestureRecorder (juce::AudioProcessor& pluginToWatch)
    : plugin (pluginToWatch)
{
    for (auto* parameter : plugin.getParameters())
        parameter->addListener (this);
}

GestureRecorder::~GestureRecorder()
{
    for (auto* parameter : plugin.getParameters())
        parameter->removeListener (this);
}

std::map<juce::String, GestureRecorder::Count> GestureRecorder::takeCounts()
{
    const std::lock_guard<std::mutex> guard (countsLock);
    // The caller gets the counts so far and the recorder keeps an empty map.
    return std::exchange (counts, {});
}

void GestureRecorder::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    const auto name = plugin.getParameters()[parameterIndex]->getName (256);
    const std::lock_guard<std::mutex> guard (countsLock);
    auto& count = counts[name];
    // A name not seen before gets a zero Count from the map.
    ++(gestureIsStarting ? count.begins : count.ends);
}
