// A processor as the host first sees it: fixed answers, buses, the values it
// publishes before any audio, and a clean destruction.

#include "ProcessorFixture.h"

TEST (ProcessorShape, FixedAnswersOfANewProcessor)
{
    LevrinAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Levrin");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);

    // Out-of-range indices, negatives included, leave the program at 0 and give an empty name.
    for (const auto index : { -1, 0, 3, 1000 })
    {
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_EQ (processor.getProgramName (index), juce::String());
    }

    // No latency is reported, and no parameter is offered to the host as bypass.
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
}

TEST (ProcessorShape, StereoInputAndOutputBuses)
{
    LevrinAudioProcessor processor;

    // Exactly one input and one output bus, asserted so that the getBus calls below have a bus to
    // read.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

    // Any layout a host proposes is accepted, mono included.
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_TRUE (processor.checkBusesLayoutSupported (mono));
}

TEST (ProcessorShape, PublishedValuesBeforeAnyAudio)
{
    LevrinAudioProcessor p;

    // All twelve level meters start at 0 before any block is processed.
    for (auto* level :
         { &p.inputPeakL, &p.inputPeakR, &p.inputRmsL, &p.inputRmsR, &p.outputPeakL, &p.outputPeakR,
           &p.outputRmsL, &p.outputRmsR, &p.vuLevelL, &p.vuLevelR, &p.vuLevelOutL, &p.vuLevelOutR })
        EXPECT_EQ (level->load(), 0.0f);

    // Loudness starts at the -100 floor used for silence, not at 0.
    EXPECT_EQ (p.momentaryLufsIn.load(), -100.0f);
    EXPECT_EQ (p.momentaryLufsOut.load(), -100.0f);
    // The Learn record equals a default-constructed one, Learn is off and the interface language
    // index starts at 0.
    EXPECT_EQ (p.readLearnSnapshot(), LearnSnapshot{});
    EXPECT_FALSE (p.learnActive.load());
    EXPECT_EQ (p.uiLanguageIndex.load(), 0);
}
