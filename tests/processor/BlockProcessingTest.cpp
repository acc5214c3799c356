// The audio path of one block: channel utilities in their order, the gain
// stage with its 20 ms ramp, channel counts other than two, empty blocks.

#include "ProcessorFixture.h"

namespace
{
// The two channels carry different values, so each swap, inversion and sum shows in the result.
constexpr float kLeftIn = 0.25f, kRightIn = 0.75f;

// msMode 1 encodes to mid/side and 2 decodes.
struct UtilityCase
{
    const char* what;
    float invertL, invertR, swap, mono, msMode;
    float expectedLeft, expectedRight;
};

// Inversions come first, then the swap, then either the mono sum or mid/side. Invert L and swap: L
// -0.25, R 0.75, swapped to 0.75, -0.25. Encoding gives (L+R)/2 and (L-R)/2, so the swapped 0.75,
// 0.25 become 0.5, 0.25. Decoding gives L+R and L-R: 0.25, 0.75 become 1.0, -0.5. The mono sum,
// (L+R)/2 on both channels, applies only with mid/side off.
const UtilityCase kUtilityCases[] = {
    { "all off", 0, 0, 0, 0, 0, 0.25f, 0.75f },
    { "invert R", 0, 1, 0, 0, 0, 0.25f, -0.75f },
    { "invert L and swap", 1, 0, 1, 0, 0, 0.75f, -0.25f },
    { "invert L and mono sum", 1, 0, 0, 1, 0, 0.25f, 0.25f },
    { "swap then encode", 0, 0, 1, 0, 1, 0.5f, 0.25f },
    { "mono sum ignored while encoding", 0, 0, 0, 1, 1, 0.5f, -0.25f },
    { "mono sum ignored while decoding", 0, 0, 0, 1, 2, 1.0f, -0.5f },
};

Signal leftRight()
{
    return [] (int64_t, int channel) { return channel == 0 ? kLeftIn : kRightIn; };
}
} // namespace

TEST (BlockProcessing, ChannelUtilitiesApplyInOrder)
{
    for (const auto& c : kUtilityCases)
    {
        ProcessorRig rig;
        rig.setParameter ("phase_invert_l", c.invertL);
        rig.setParameter ("phase_invert_r", c.invertR);
        rig.setParameter ("channel_swap", c.swap);
        rig.setParameter ("mono_sum", c.mono);
        rig.setParameter ("ms_mode", c.msMode);

        // Past the fade-in from silence, the gain is exactly unity.
        const auto out = rig.run (leftRight(), rig.seconds (0.1));
        EXPECT_EQ (out.getSample (0, 100), c.expectedLeft) << c.what;
        EXPECT_EQ (out.getSample (1, 100), c.expectedRight) << c.what;
    }
}

// Encoding halves the sum and the difference, and decoding adds and subtracts them, so the pair
// returns the input: (L+R)/2 + (L-R)/2 = L.
TEST (BlockProcessing, EncodeThenDecodeReturnsTheInput)
{
    ProcessorRig encoder, decoder;
    encoder.setParameter ("ms_mode", 1.0f);
    decoder.setParameter ("ms_mode", 2.0f);

    const auto input = sine (440.0, 48000.0, 0.8);
    // Both rigs run for 50 ms first, so their fade-in from silence has reached unity before the
    // block that is compared.
    const auto warmUp = encoder.seconds (0.05);
    encoder.run (input, warmUp);
    decoder.run (input, warmUp);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 512; ++i)
    {
        // Left scaled by 0.3 and right inverted make the channels differ, so the side signal is
        // not zero.
        buffer.setSample (0, i, input (warmUp + i, 0) * 0.3f);
        buffer.setSample (1, i, -input (warmUp + i, 1));
    }
    auto original = buffer;

    // The same buffer goes through both processors, encoder first.
    encoder.processor.processBlock (buffer, midi);
    decoder.processor.processBlock (buffer, midi);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 512; ++i)
            EXPECT_NEAR (buffer.getSample (channel, i), original.getSample (channel, i), 1e-6);
}

TEST (BlockProcessing, MonoBusGetsGainButNoUtilitiesAndExtraChannelsGetGainOnly)
{
    ProcessorRig mono;
    mono.setParameter ("phase_invert_l", 1.0f);
    mono.setParameter ("trim", 6.0f);
    // On a one-channel bus the L inversion is skipped but the 6 dB trim applies: 0.25 × 10^(6/20),
    // about 0.499.
    const auto monoOut = mono.run (constant (0.25f), mono.seconds (0.1), 512, 1);
    EXPECT_NEAR (monoOut.getSample (0, 10), 0.25f * std::pow (10.0f, 0.3f), 1e-6);

    ProcessorRig wide;
    wide.setParameter ("channel_swap", 1.0f);
    wide.setParameter ("gain_offset", -6.0f);
    // With three channels at 0.1, 0.2 and 0.3, the swap exchanges only the first two. All three
    // get the -6 dB offset, a factor of 10^(-6/20), about 0.501.
    const auto wideOut = wide.run ([] (int64_t, int channel) { return 0.1f * (float) (channel + 1); },
                                   wide.seconds (0.1), 512, 3);
    const auto gain = std::pow (10.0f, -0.3f);
    EXPECT_NEAR (wideOut.getSample (0, 10), 0.2f * gain, 1e-6);
    EXPECT_NEAR (wideOut.getSample (1, 10), 0.1f * gain, 1e-6);
    EXPECT_NEAR (wideOut.getSample (2, 10), 0.3f * gain, 1e-6);
}

TEST (BlockProcessing, EmptyBlockChangesNothing)
{
    ProcessorRig rig;
    rig.run (constant (0.5f), 1000);
    // Learn is requested, but an empty block must not start it, update the input peak or publish a
    // record.
    rig.processor.toggleLearn();

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    const auto peak = rig.processor.inputPeakL.load();
    const auto sequence = rig.processor.learnSnapshotSequence();
    rig.processor.processBlock (empty, midi);

    EXPECT_EQ (rig.processor.inputPeakL.load(), peak);
    EXPECT_FALSE (rig.probe.wasLearning());
    EXPECT_EQ (rig.processor.learnSnapshotSequence(), sequence);
}

TEST (BlockProcessing, FadeInFromSilenceAfterCreation)
{
    // 20 ms at 44.1 kHz: a linear ramp of 882 samples, exactly unity at the 882nd.
    for (const auto blockSize : { 64, 441, 1024 })
    {
        // Block sizes 64 and 1024 don't divide the 882-sample ramp, and 441 divides it twice. The
        // ramp is therefore checked across block edges falling at several positions.
        ProcessorRig rig (44100.0);
        std::vector<float> out;
        juce::MidiBuffer midi;

        // With a constant input of 1.0, each output sample is the gain itself.
        while (out.size() < 1000)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, blockSize);
            rig.processor.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }

        EXPECT_NEAR (out[0], 1.0f / 882.0f, 1e-6) << blockSize;
        // Index 440 is the 441st sample, so its gain is 441/882 = 0.5.
        EXPECT_NEAR (out[440], 441.0f / 882.0f, 1e-5) << blockSize;
        EXPECT_EQ (out[881], 1.0f) << blockSize;
        EXPECT_EQ (out[999], 1.0f) << blockSize;
    }
}

TEST (BlockProcessing, TrimChangeRampsLinearlyOver20Milliseconds)
{
    ProcessorRig rig (44100.0);
    // 4410 samples (100 ms) at unity let the fade-in from creation finish first.
    rig.run (constant (1.0f), 4410);
    rig.setParameter ("trim", 6.0f);
    // A single block of 1024 samples covers the whole 882-sample ramp to the new gain.
    const auto out = rig.run (constant (1.0f), 1024, 1024);

    // A 6 dB trim is a factor of 10^(6/20), about 1.9953. It is reached at the 882nd sample and
    // held after that.
    const auto target = std::pow (10.0f, 6.0f * 0.05f);
    EXPECT_NEAR (out.getSample (0, 0), 1.0f + (target - 1.0f) / 882.0f, 1e-5);
    EXPECT_NEAR (out.getSample (0, 440), 1.0f + (target - 1.0f) * 441.0f / 882.0f, 1e-4);
    EXPECT_NEAR (out.getSample (0, 881), target, 1e-5);
    EXPECT_EQ (out.getSample (0, 1000), out.getSample (1, 1000));
    EXPECT_NEAR (out.getSample (0, 1000), 1.9953f, 1e-4);
}

TEST (BlockProcessing, NonFiniteSamplesPassThroughUntouched)
{
    ProcessorRig rig;
    rig.run (constant (0.5f), 4800);
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // Frame numbers continue from the 4800 samples already run, so a NaN falls where 4800 + i is a
    // multiple of 7: the first is at i = 2, since 4802 = 7 × 686. The check runs both ways, so no
    // other sample may become NaN.
    const auto out = rig.run ([nan] (int64_t frame, int) { return frame % 7 == 0 ? nan : 0.5f; }, 512);

    for (int i = 0; i < out.getNumSamples(); ++i)
        EXPECT_EQ (std::isnan (out.getSample (0, i)), (4800 + i) % 7 == 0)
            << "the host's audio is left as it came";
}
