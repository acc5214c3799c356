// Learn's integrated loudness on the EBU Tech 3341 minimum-requirement signals
// (cases 1 to 5), synthesised from their published definitions: checked
// against the values the document expects and against libebur128 measuring
// the very same samples, at the tabulated rates and at 32 kHz, which the
// K-weighting has no table for.

#include "PluginProcessor.h"
#include "ToneProgramme.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace
{
/** Tech 3341's tolerance on the integrated loudness of these signals. */
constexpr double loudnessToleranceLu = 0.1;
/** Both measure the same samples with the same gating, so they may differ only
    by rounding (Learn's record holds floats). */
constexpr double referenceAgreementToleranceLu = 0.001;
constexpr int blockFrames = 512;

struct Tech3341Signal
{
    const char* name;
    std::vector<ToneProgramme::Segment> segments;
    double expectedLufs;
};

struct LoudnessCase
{
    Tech3341Signal signal;
    double sampleRate;
};

const Tech3341Signal tech3341Signals[] = {
    { "Case1SteadyMinus23", { { -23.0, 20.0 } }, -23.0 },
    { "Case2SteadyMinus33", { { -33.0, 20.0 } }, -33.0 },
    { "Case3LevelChanges", { { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 } }, -23.0 },
    { "Case4AbsoluteGate",
      { { -72.0, 10.0 }, { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 }, { -72.0, 10.0 } },
      -23.0 },
    { "Case5RelativeGate", { { -26.0, 20.0 }, { -20.0, 20.1 }, { -26.0, 20.0 } }, -23.0 },
};

std::vector<LoudnessCase> allCases()
{
    std::vector<LoudnessCase> cases;

    for (const auto rate : { 32000.0, 44100.0, 48000.0, 96000.0 })
        for (const auto& signal : tech3341Signals)
            cases.push_back ({ signal, rate });

    return cases;
}

struct Measurements
{
    double learnLufs;
    double referenceLufs;
};

struct Ebur128Deleter
{
    void operator() (ebur128_state* state) const { ebur128_destroy (&state); }
};

/** Runs one Learn over the programme and lets libebur128 measure the same blocks. */
Measurements measure (const ToneProgramme& programme, double sampleRate)
{
    LevrinAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockFrames);

    std::unique_ptr<ebur128_state, Ebur128Deleter> reference (
        ebur128_init (2, (unsigned long) sampleRate, EBUR128_MODE_I));

    juce::AudioBuffer<float> buffer (2, blockFrames);
    std::vector<float> interleaved (2 * blockFrames);
    juce::MidiBuffer midi;

    processor.toggleLearn();

    for (int64_t start = 0; start < programme.lengthFrames(); start += blockFrames)
    {
        const auto numFrames = (int) std::min<int64_t> (blockFrames, programme.lengthFrames() - start);
        buffer.setSize (2, numFrames, false, false, true);

        for (int i = 0; i < numFrames; ++i)
        {
            const auto sample = programme.sampleAt (start + i);
            buffer.setSample (0, i, sample);
            buffer.setSample (1, i, sample);
            interleaved[(size_t) (2 * i)] = interleaved[(size_t) (2 * i + 1)] = sample;
        }

        ebur128_add_frames_float (reference.get(), interleaved.data(), (size_t) numFrames);
        processor.processBlock (buffer, midi);
    }

    // The block that sees Learn off stops the run; the finish then runs as the message thread would run it.
    processor.toggleLearn();
    buffer.clear();
    processor.processBlock (buffer, midi);
    processor.finishLearnIfPending();

    const auto record = processor.readLearnSnapshot();
    EXPECT_EQ (record.learnState, LearnSnapshot::done);

    double referenceLufs = 0.0;
    EXPECT_EQ (ebur128_loudness_global (reference.get(), &referenceLufs), EBUR128_SUCCESS);
    return { record.integratedLUFS, referenceLufs };
}

class Tech3341Loudness : public testing::TestWithParam<LoudnessCase>
{
};

TEST_P (Tech3341Loudness, LearnMeasuresTheExpectedValueAndAgreesWithLibebur128)
{
    const auto& [signal, sampleRate] = GetParam();
    const auto measured = measure (ToneProgramme (signal.segments, sampleRate), sampleRate);

    EXPECT_NEAR (measured.learnLufs, signal.expectedLufs, loudnessToleranceLu);
    EXPECT_NEAR (measured.learnLufs, measured.referenceLufs, referenceAgreementToleranceLu);

    std::printf ("%s at %.0f Hz: Learn %+.4f LU, libebur128 %+.4f LU from %.1f LUFS\n", signal.name,
                 sampleRate, measured.learnLufs - signal.expectedLufs,
                 measured.referenceLufs - signal.expectedLufs, signal.expectedLufs);
}

INSTANTIATE_TEST_SUITE_P (Tech3341, Tech3341Loudness, testing::ValuesIn (allCases()),
                          [] (const testing::TestParamInfo<LoudnessCase>& info) {
                              return std::string (info.param.signal.name) + "_" +
                                     std::to_string ((int) info.param.sampleRate) + "Hz";
                          });
} // namespace
