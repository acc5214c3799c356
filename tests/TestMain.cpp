#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test runs with the framework's message manager alive, as in a host.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
