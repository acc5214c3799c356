#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PluginSession;

/** The `demo` subcommand: loads a bundle, shows what a host sees of it, renders a noise
    programme through it with a raised gain offset, reports the loudness before and after
    (libebur128) and the plug-in's saved state.
*/
class DemoCommand
{
public:
    /** Returns the process exit code; every failure is reported on stderr. */
    static int run (const juce::File& bundle);

private:
    static bool renderAndReport (const juce::File& bundle);
    static void printDescription (const juce::File& bundle, const juce::PluginDescription& description);
    static bool printSavedState (PluginSession& session);
};
