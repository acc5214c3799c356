// The whole audio path of the processor against two references on the same
// 48 kHz stereo programme: libebur128 measuring momentary, short-term and
// integrated loudness, and a floor of the eight double-precision biquad steps
// per frame that the two K-weighting meters cannot avoid.

#include "PluginProcessor.h"
#include "RatioReporter.h"
#include "dsp/Biquad.h"
#include "dsp/KWeightingCoefficients.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int programmeFrames = 10 * 48000;
constexpr int repetitions = 5;

/** Ten seconds of a stereo programme: two tones under noise, at about -20 dBFS. */
struct Programme
{
    Programme()
    {
        std::mt19937 random (1770);
        std::uniform_real_distribution<float> noise (-0.05f, 0.05f);

        for (auto* channel : { &left, &right })
            channel->resize (programmeFrames);

        interleaved.resize (2 * (size_t) programmeFrames);

        for (int i = 0; i < programmeFrames; ++i)
        {
            left[(size_t) i] = 0.1f * (float) std::sin (0.13 * i) + noise (random);
            right[(size_t) i] = 0.1f * (float) std::sin (0.021 * i) + noise (random);
            interleaved[2 * (size_t) i] = left[(size_t) i];
            interleaved[2 * (size_t) i + 1] = right[(size_t) i];
        }
    }

    std::vector<float> left, right, interleaved;
};

const Programme& programme()
{
    static const Programme shared;
    return shared;
}

/** The next block's start in the programme, wrapping round. */
int advance (int& position, int blockFrames)
{
    if (position + blockFrames > programmeFrames)
        position = 0;

    const auto start = position;
    position += blockFrames;
    return start;
}

void reportFrameTime (benchmark::State& state, int blockFrames)
{
    state.counters["frame_time"] = benchmark::Counter (
        (double) state.iterations() * blockFrames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** processBlock in place on the programme itself: at 0 dB the gain leaves it
    as it is once the fade-in after creation has passed. */
void processBlockOnProgramme (benchmark::State& state, bool learning)
{
    const auto blockFrames = (int) state.range (0);
    auto source = programme();
    LevrinAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockFrames);

    if (learning)
        processor.toggleLearn();

    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        const auto start = advance (position, blockFrames);
        float* channels[] = { source.left.data() + start, source.right.data() + start };
        juce::AudioBuffer<float> block (channels, 2, blockFrames);
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (channels[0][0]);
    }

    reportFrameTime (state, blockFrames);
}

void LevrinSteady (benchmark::State& state)
{
    processBlockOnProgramme (state, false);
}

void LevrinLearning (benchmark::State& state)
{
    processBlockOnProgramme (state, true);
}

struct Ebur128Deleter
{
    void operator() (ebur128_state* state) const { ebur128_destroy (&state); }
};

void Libebur128 (benchmark::State& state)
{
    const auto blockFrames = (int) state.range (0);
    const auto& source = programme();
    std::unique_ptr<ebur128_state, Ebur128Deleter> meter (
        ebur128_init (2, (unsigned long) sampleRate, EBUR128_MODE_I));
    int position = 0;
    double loudness = 0.0;

    for (auto _ : state)
    {
        const auto start = advance (position, blockFrames);
        ebur128_add_frames_float (meter.get(), source.interleaved.data() + 2 * (size_t) start,
                                  (size_t) blockFrames);
        ebur128_loudness_momentary (meter.get(), &loudness);
        benchmark::DoNotOptimize (loudness);
    }

    reportFrameTime (state, blockFrames);
}

/** Two K-weighting stages on each channel of the input and of the output:
    eight biquad steps per frame and the squares summed, nothing else. */
void KWeightingFloor (benchmark::State& state)
{
    const auto blockFrames = (int) state.range (0);
    const auto& source = programme();
    const auto coefficients = KWeightingCoefficients::forSampleRate (sampleRate);
    const auto& s1 = coefficients.stage1;
    const auto& s2 = coefficients.stage2;

    Biquad shelves[4], highPasses[4];
    for (auto& shelf : shelves)
        shelf.setCoefficients (s1[0], s1[1], s1[2], s1[3], s1[4]);
    for (auto& highPass : highPasses)
        highPass.setCoefficients (1.0, -2.0, 1.0, s2[0], s2[1]);

    int position = 0;
    double sumSq[4]{};

    for (auto _ : state)
    {
        const auto start = advance (position, blockFrames);
        const auto* left = source.left.data() + start;
        const auto* right = source.right.data() + start;

        for (int i = 0; i < blockFrames; ++i)
        {
            const double in[4] = { left[i], right[i], left[i], right[i] };

            for (int chain = 0; chain < 4; ++chain)
            {
                const auto y = highPasses[chain].processSample (shelves[chain].processSample (in[chain]));
                sumSq[chain] += y * y;
            }
        }

        benchmark::DoNotOptimize (sumSq);
    }

    reportFrameTime (state, blockFrames);
}

void blockSizes (benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg (64)->Arg (512)->Arg (4096)->Repetitions (repetitions)->ReportAggregatesOnly (true);
}
} // namespace

BENCHMARK (LevrinSteady)->Apply (blockSizes);
BENCHMARK (LevrinLearning)->Apply (blockSizes);
BENCHMARK (Libebur128)->Apply (blockSizes);
BENCHMARK (KWeightingFloor)->Apply (blockSizes);

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    RatioReporter reporter ({ { "LevrinSteady", "Libebur128" },
                              { "LevrinLearning", "Libebur128" },
                              { "LevrinSteady", "KWeightingFloor" },
                              { "LevrinLearning", "KWeightingFloor" } });
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
