/*
 * Runs a stereo utility and gain stage with input and output meters, plus a Learn measurement that
 * sets the gain offset so the input reaches a target level. processBlock applies the channel
 * utilities, measures the input side (feeding Learn while it is active), applies smoothed gain of
 * offset plus trim, then measures the output side; each side stores peak, RMS, VU and momentary
 * loudness in atomics for readers. Learn accumulates on the audio thread into workingSnapshot and
 * is published through publishedSnapshot. A message-thread timer finishes it once finishPending is
 * set, computing the level under learnFinishLock and writing the gain offset. Later changes to
 * gain offset or trim return a finished record to idle.
 */
#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "dsp/KWeightingCoefficients.h"
#include "dsp/Loudness.h"
#include "state/StateCodec.h"
#include "state/UiLanguage.h"

namespace
{
namespace ID
{
// The ID strings are also the names the editor looks parameters up by and names its relays with.
const juce::ParameterID gainOffset{ "gain_offset", 1 };
const juce::ParameterID trim{ "trim", 1 };
const juce::ParameterID targetLevel{ "target_level", 1 };
const juce::ParameterID measurementMode{ "measurement_mode", 1 };
const juce::ParameterID meterMode{ "meter_mode", 1 };
const juce::ParameterID phaseInvertL{ "phase_invert_l", 1 };
const juce::ParameterID phaseInvertR{ "phase_invert_r", 1 };
const juce::ParameterID channelSwap{ "channel_swap", 1 };
const juce::ParameterID monoSum{ "mono_sum", 1 };
const juce::ParameterID msMode{ "ms_mode", 1 };
} // namespace ID

// Values follow the index order of the M/S Mode choice list (Off, Encode, Decode), since the raw
// parameter value is cast to int and compared with them.
enum MsMode
{
    msOff = 0,
    msEncode = 1,
    msDecode = 2
};

/** Gain is applied in slices: the framework's gain stage keeps one value per
    sample on the stack, so a host's very long block must not reach it whole. */
constexpr int kGainSliceSamples = 4096;

/** Meters and Learn treat a non-finite sample as silence, so one bad sample
    cannot freeze or poison them until the next preparation. */
inline float finiteOrSilence (float sample) noexcept
{
    return std::isfinite (sample) ? sample : 0.0f;
}

bool isOn (const std::atomic<float>* value) noexcept
{
    // Bool parameters hold 0 or 1 as raw values, so anything above 0.5 counts as on.
    return value->load (std::memory_order_relaxed) > 0.5f;
}

std::unique_ptr<juce::AudioParameterFloat> makeDecibelParameter (const juce::ParameterID& id,
                                                                 const char* name, float start, float end,
                                                                 float defaultValue)
{
    // 0.1 dB step for each decibel parameter; e.g. the gain offset spans -40 to 40 dB in 801
    // steps.
    return std::make_unique<juce::AudioParameterFloat> (
        id, name, juce::NormalisableRange<float> (start, end, 0.1f), defaultValue,
        juce::AudioParameterFloatAttributes().withLabel ("dB"));
}
} // namespace

//==============================================================================
LevrinAudioProcessor::LevrinAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameters (*this, nullptr, "Parameters", createParameterLayout())
{
    // Raw atomic pointers are fetched once, so the audio thread reads values without a lookup by
    // string.
    gainOffsetValue = parameters.getRawParameterValue (ID::gainOffset.getParamID());
    trimValue = parameters.getRawParameterValue (ID::trim.getParamID());
    targetLevelValue = parameters.getRawParameterValue (ID::targetLevel.getParamID());
    measurementModeValue = parameters.getRawParameterValue (ID::measurementMode.getParamID());
    phaseInvertLValue = parameters.getRawParameterValue (ID::phaseInvertL.getParamID());
    phaseInvertRValue = parameters.getRawParameterValue (ID::phaseInvertR.getParamID());
    channelSwapValue = parameters.getRawParameterValue (ID::channelSwap.getParamID());
    monoSumValue = parameters.getRawParameterValue (ID::monoSum.getParamID());
    msModeValue = parameters.getRawParameterValue (ID::msMode.getParamID());

    // Only gain offset and trim are listened to, since only they can send a finished Learn record
    // back to idle.
    parameters.addParameterListener (ID::gainOffset.getParamID(), this);
    parameters.addParameterListener (ID::trim.getParamID(), this);
    // Message-thread poll that finishes a stopped Learn run and completes deferred returns to
    // idle; it runs even before prepareToPlay.
    startTimer (kLearnFinishPollMs);
}

LevrinAudioProcessor::~LevrinAudioProcessor()
{
    // The timer stops before the listeners are removed, so no finish can run and write the gain
    // offset during destruction.
    stopTimer();
    parameters.removeParameterListener (ID::gainOffset.getParamID(), this);
    parameters.removeParameterListener (ID::trim.getParamID(), this);
}

juce::AudioProcessorValueTreeState::ParameterLayout LevrinAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Defaults: gain offset and trim 0 dB, target level -18 dB, measurement mode LUFS (index 0),
    // meter mode VU (index 2), M/S Off, all toggles off.
    layout.add (makeDecibelParameter (ID::gainOffset, "Gain Offset", -40.0f, 40.0f, 0.0f),
                makeDecibelParameter (ID::trim, "Trim", -6.0f, 6.0f, 0.0f),
                makeDecibelParameter (ID::targetLevel, "Target Level", -36.0f, 0.0f, -18.0f),
                std::make_unique<juce::AudioParameterChoice> (ID::measurementMode, "Measurement Mode",
                                                              juce::StringArray{ "LUFS", "RMS" }, 0),
                std::make_unique<juce::AudioParameterChoice> (
                    ID::meterMode, "Meter Mode", juce::StringArray{ "Peak", "RMS", "VU", "LUFS" }, 2),
                std::make_unique<juce::AudioParameterBool> (ID::phaseInvertL, "Phase Invert L", false),
                std::make_unique<juce::AudioParameterBool> (ID::phaseInvertR, "Phase Invert R", false),
                std::make_unique<juce::AudioParameterBool> (ID::channelSwap, "Channel Swap", false),
                std::make_unique<juce::AudioParameterBool> (ID::monoSum, "Mono Sum", false),
                std::make_unique<juce::AudioParameterChoice> (
                    ID::msMode, "M/S Mode", juce::StringArray{ "Off", "Encode", "Decode" }, 0));
    return layout;
}

//==============================================================================
void LevrinAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    juce::ignoreUnused (maximumExpectedSamplesPerBlock);
    // Held so finishLearn never reads the Learn sums or the gating history while they are reset or
    // reallocated.
    const std::lock_guard<std::mutex> guard (learnFinishLock);

    currentSampleRate = sampleRate;
    setLatencySamples (0);

    // jmax keeps the prepared block size at least 1 when a host passes 0.
    gainSmoothed.prepare ({ sampleRate, (juce::uint32) juce::jmax (1, maximumExpectedSamplesPerBlock), 1 });
    gainSmoothed.reset();
    gainSmoothed.setRampDurationSeconds (kGainRampSeconds);

    for (auto* vu : { &vuFilterInL, &vuFilterInR, &vuFilterOutL, &vuFilterOutR })
        vu->prepare (sampleRate, kVuTimeMs);

    // Hop length in whole samples, truncated toward zero.
    const auto hopSamples = (int) (sampleRate * kLufsHopSeconds);
    const auto coefficients = KWeightingCoefficients::forSampleRate (sampleRate);

    // Both loudness meters get the same K-weighting for the current rate, with filter and block
    // state cleared.
    for (auto* meter : { &inputLoudness, &outputLoudness })
    {
        meter->prepare (hopSamples);
        meter->setCoefficients (coefficients);
        meter->resetFilters();
        meter->reset();
    }

    // No momentary reading is shown until the first hop completes after preparation.
    momentaryLufsIn.store (Loudness::kNoValue, std::memory_order_relaxed);
    momentaryLufsOut.store (Loudness::kNoValue, std::memory_order_relaxed);

    // The gating history is sized only here, so the audio thread never allocates; a Learn run
    // longer than kMaxGatingBlocks hops stops storing new blocks.
    gatingBlocks.resize ((size_t) kMaxGatingBlocks);
    gatingBlockCount = 0;
    resetLearnMeasurement();
    workingSnapshotUnpublished = false;
    // Forgetting an active run means a learnActive flag still set starts a fresh run on the next
    // block.
    wasLearning = false;
    inputPeakHold = {};
    outputPeakHold = {};
}

void LevrinAudioProcessor::releaseResources()
{
    const std::lock_guard<std::mutex> guard (learnFinishLock);
    // Frees the gating history; computeIntegratedLoudness bounds its count by the size, so a
    // finish after release finds no blocks.
    gatingBlocks.clear();
    gatingBlocks.shrink_to_fit();
}

//==============================================================================
void LevrinAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();

    // An empty block does no work, which also keeps the RMS division by numSamples away from zero.
    if (numSamples == 0)
        return;

    // Output channels without a matching input are silenced before any processing.
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    // A change of gain offset or trim that met another writer of the Learn record.
    publishedSnapshot.finishDeferredReturnToIdle();

    // Only the first two channels are processed by the utilities and meters.
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    // Offset and trim add in dB; e.g. an offset of 3.5 and a trim of -1.5 give 2 dB.
    const auto totalGainDB =
        gainOffsetValue->load (std::memory_order_relaxed) + trimValue->load (std::memory_order_relaxed);

    // The utilities need both channels, so a mono block skips them.
    if (numChannels == 2)
        applyChannelUtilities (buffer, numSamples);

    // The Learn edge comes before the input meters, which do not depend on it,
    // so that one pass over the block serves the meters and Learn alike.
    const auto learning = detectLearnEdge (learnActive.load (std::memory_order_relaxed), numChannels);
    measureSide (buffer, numChannels, inputSide(), learning);

    // Placed between the two measurements, so the input meters and Learn see the level before gain
    // and the output meters after it.
    applyGain (buffer, totalGainDB);

    measureSide (buffer, numChannels, outputSide(), false);
}

// Per sample the order is polarity inversion, then swap, then at most one of M/S encode, M/S
// decode or mono sum; mono sum is ignored while an M/S mode is selected.
void LevrinAudioProcessor::applyChannelUtilities (juce::AudioBuffer<float>& buffer,
                                                  int numSamples) const noexcept
{
    const auto invertL = isOn (phaseInvertLValue);
    const auto invertR = isOn (phaseInvertRValue);
    const auto swap = isOn (channelSwapValue);
    const auto msMode = (int) msModeValue->load (std::memory_order_relaxed);
    const auto monoSum = isOn (monoSumValue) && msMode == msOff;

    // With nothing enabled the block is left untouched.
    if (! (invertL || invertR || swap || monoSum || msMode == msEncode || msMode == msDecode))
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        auto l = left[i];
        auto r = right[i];

        if (invertL)
            l = -l;
        if (invertR)
            r = -r;
        if (swap)
            std::swap (l, r);

        if (msMode == msEncode)
        {
            // Encode halves both parts: L = 1, R = 0.5 gives mid 0.75 and side 0.25.
            const auto sum = (l + r) * 0.5f;
            r = (l - r) * 0.5f;
            l = sum;
        }
        else if (msMode == msDecode)
        {
            // Decode does not halve, so it undoes encode: mid 0.75 and side 0.25 give back 1 and
            // 0.5.
            const auto sum = l + r;
            r = l - r;
            l = sum;
        }
        else if (monoSum)
        {
            // Both channels get the average; L = 1, R = -1 gives silence.
            l = r = (l + r) * 0.5f;
        }

        left[i] = l;
        right[i] = r;
    }
}

void LevrinAudioProcessor::applyGain (juce::AudioBuffer<float>& buffer, float totalGainDB) noexcept
{
    // The target is set once per block; the smoother ramps toward it over kGainRampSeconds.
    gainSmoothed.setGainDecibels (totalGainDB);

    juce::dsp::AudioBlock<float> whole (buffer);
    const auto numSamples = whole.getNumSamples();

    // E.g. a block of 10000 samples is processed as slices of 4096, 4096 and 1808.
    for (size_t start = 0; start < numSamples; start += kGainSliceSamples)
    {
        auto slice = whole.getSubBlock (start, juce::jmin ((size_t) kGainSliceSamples, numSamples - start));
        gainSmoothed.process (juce::dsp::ProcessContextReplacing<float> (slice));
    }
}

//==============================================================================
LevrinAudioProcessor::MeterSide LevrinAudioProcessor::inputSide() noexcept
{
    // Bundles references to the input side's meter state and atomics, so measureSide serves either
    // side through one path.
    return { inputLoudness, vuFilterInL, vuFilterInR, inputPeakHold, inputPeakL,     inputPeakR,
             inputRmsL,     inputRmsR,   vuLevelL,    vuLevelR,      momentaryLufsIn };
}

LevrinAudioProcessor::MeterSide LevrinAudioProcessor::outputSide() noexcept
{
    return { outputLoudness, vuFilterOutL, vuFilterOutR, outputPeakHold, outputPeakL,     outputPeakR,
             outputRmsL,     outputRmsR,   vuLevelOutL,  vuLevelOutR,    momentaryLufsOut };
}

void LevrinAudioProcessor::measureSide (const juce::AudioBuffer<float>& buffer, int numChannels,
                                        const MeterSide& side, bool learning) noexcept
{
    const auto numSamples = buffer.getNumSamples();

    // With no channels, an empty block is still published so the peak holds keep decaying.
    if (numChannels == 0)
    {
        publishPeakAndRms (ChannelLevels{}, numSamples, side);
        return;
    }

    const auto* left = buffer.getReadPointer (0);

    // Turns the runtime channel and Learn flags into template arguments, so the per-sample lambda
    // carries no branches on them; a mono block passes its one channel as both pointers.
    if (numChannels == 1)
        learning ? measureChannels<false, true> (left, left, numSamples, side)
                 : measureChannels<false, false> (left, left, numSamples, side);
    else
    {
        const auto* right = buffer.getReadPointer (1);
        learning ? measureChannels<true, true> (left, right, numSamples, side)
                 : measureChannels<true, false> (left, right, numSamples, side);
    }
}

template <bool stereo, bool learning>
void LevrinAudioProcessor::measureChannels (const float* left, const float* right, int numSamples,
                                            const MeterSide& side) noexcept
{
    // Every running value lives in a local for the block, so that the
    // independent chains (peaks, sums, VU, K-weighting, Learn) interleave.
    ChannelLevels block;
    // The VU filters and Learn sums are copied here and written back after the loop, so the member
    // state changes once per block.
    auto vuLeft = side.vuLeft, vuRight = side.vuRight;
    auto runPeak = learnPeak, runSumSqL = learnSumSqL, runSumSqR = learnSumSqR;

    for (int start = 0; start < numSamples;)
    {
        // Each run ends at the next loudness hop boundary, so at most one hop completes per
        // processRun and its power is read before the next run starts.
        const auto runFrames = juce::jmin (numSamples - start, side.loudness.framesUntilHop());
        const auto* runLeft = left + start;
        const auto* runRight = right + start;

        const auto hopCompleted = side.loudness.template processRun<stereo> (
            runFrames,
            [&] (int i)
            {
                const auto l = finiteOrSilence (runLeft[i]);
                const auto magnitudeL = std::abs (l);
                block.peakL = magnitudeL > block.peakL ? magnitudeL : block.peakL;
                block.sumSqL += l * l;
                vuLeft.processSample (magnitudeL);

                auto r = 0.0f;

                if constexpr (stereo)
                {
                    r = finiteOrSilence (runRight[i]);
                    const auto magnitudeR = std::abs (r);
                    block.peakR = magnitudeR > block.peakR ? magnitudeR : block.peakR;
                    block.sumSqR += r * r;
                    vuRight.processSample (magnitudeR);
                }

                // A mono frame passes 0 as its right channel to the K-weighted meter.
                const KWeightedBlockMeter::Frame frame{ (double) l, (double) r };

                if constexpr (learning)
                {
                    runPeak = std::abs (frame.left) > runPeak ? std::abs (frame.left) : runPeak;
                    runSumSqL += frame.left * frame.left;

                    if constexpr (stereo)
                    {
                        runPeak = std::abs (frame.right) > runPeak ? std::abs (frame.right) : runPeak;
                        runSumSqR += frame.right * frame.right;
                    }
                }

                return frame;
            });

        start += runFrames;

        if constexpr (learning)
        {
            // Whole frame counts, so adding them at once gives the per-frame sums exactly.
            learnPeak = runPeak;
            learnSumSqL = runSumSqL;
            learnSumSqR = runSumSqR;
            learnRmsSampleCount += runFrames;
            learnElapsedSamples += (double) runFrames;
        }

        // A negative power means the meter has no block value: the momentary reading keeps its
        // last value and the gating history skips the block, while acceptGatingBlock still
        // refreshes peak, elapsed time and confidence.
        if (hopCompleted)
        {
            const auto power = side.loudness.lastBlockPower();

            if (power >= 0.0)
                side.momentary.store (Loudness::powerToLufs (power), std::memory_order_relaxed);

            if constexpr (learning)
                acceptGatingBlock (power);
        }
    }

    // Mono reports the single channel's peak and sum on both sides.
    if constexpr (! stereo)
    {
        block.peakR = block.peakL;
        block.sumSqR = block.sumSqL;
    }

    publishPeakAndRms (block, numSamples, side);

    side.vuLeft = vuLeft;
    side.vuL.store (vuLeft.level(), std::memory_order_relaxed);

    if constexpr (stereo)
    {
        side.vuRight = vuRight;
        side.vuR.store (vuRight.level(), std::memory_order_relaxed);
    }
    else
    {
        side.vuR.store (vuLeft.level(), std::memory_order_relaxed);
    }
}

void LevrinAudioProcessor::publishPeakAndRms (const ChannelLevels& block, int numSamples,
                                              const MeterSide& side) noexcept
{
    const auto sampleRate = (float) currentSampleRate;
    // Hold decay for the whole block as one factor, the per-sample factor exp(-1 / (rate ×
    // kPeakFallSeconds)) raised to numSamples; a block lasting kPeakFallSeconds multiplies the
    // hold by exp(-1) ≈ 0.37.
    const auto decay = std::pow (std::exp (-1.0f / (sampleRate * kPeakFallSeconds)), (float) numSamples);

    auto fall = [decay] (float hold, float blockPeak)
    {
        const auto decayed = decay * hold;
        // The hold jumps at once to a higher block peak and otherwise falls.
        return decayed > blockPeak ? decayed : blockPeak;
    };

    auto& holds = side.peakHolds;
    holds.left = fall (holds.left, block.peakL);
    holds.right = fall (holds.right, block.peakR);

    side.peakL.store (holds.left, std::memory_order_relaxed);
    side.peakR.store (holds.right, std::memory_order_relaxed);
    // RMS over this block only, per channel.
    side.rmsL.store (std::sqrt (block.sumSqL / (float) numSamples), std::memory_order_relaxed);
    side.rmsR.store (std::sqrt (block.sumSqR / (float) numSamples), std::memory_order_relaxed);
}

//==============================================================================
bool LevrinAudioProcessor::detectLearnEdge (bool learning, int numChannels) noexcept
{
    // A measuring record whose earlier publish failed is retried on every block while the run
    // lasts.
    if (workingSnapshotUnpublished && wasLearning)
        publishFromAudioThread();

    if (learning && ! wasLearning)
    {
        // The previous run's finish has not read its measurement yet: start later.
        if (finishPending.load (std::memory_order_acquire))
            return false;

        // When finishPending held the start back, wasLearning stayed false, so the rising edge
        // repeats on each block until the finish clears the flag.
        startLearn (numChannels);
    }
    else if (! learning && wasLearning)
    {
        // Falling edge: the audio thread stops adding to the sums and leaves the result to the
        // timer.
        stopLearn();
    }

    wasLearning = learning;
    return learning;
}

void LevrinAudioProcessor::startLearn (int numChannels) noexcept
{
    // Mode and channel count are frozen at the start, so the finish judges the run by the settings
    // it was measured under.
    learnMeasurementMode = (int) measurementModeValue->load (std::memory_order_relaxed);
    learnNumChannels = numChannels;
    resetLearnMeasurement();
    workingSnapshot.learnState = LearnSnapshot::measuring;
    publishFromAudioThread();
}

void LevrinAudioProcessor::stopLearn() noexcept
{
    // The finish publishes the done record; a measuring record still waiting
    // to be published must not overwrite it.
    workingSnapshotUnpublished = false;
    finishPending.store (true, std::memory_order_release);
}

void LevrinAudioProcessor::publishFromAudioThread() noexcept
{
    // tryPublish may fail without waiting; the flag keeps the record queued for a retry on a later
    // block.
    workingSnapshotUnpublished = ! publishedSnapshot.tryPublish (workingSnapshot);
}

//==============================================================================
void LevrinAudioProcessor::resetLearnMeasurement() noexcept
{
    // Only the input meter is reset, since Learn measures the input side.
    inputLoudness.reset();
    gatingBlockCount = 0;
    std::fill (std::begin (shortTermRing), std::end (shortTermRing), 0.0);
    shortTermRingIndex = 0;
    shortTermRingCount = 0;
    learnPeak = 0.0;
    learnSumSqL = 0.0;
    learnSumSqR = 0.0;
    learnRmsSampleCount = 0;
    learnElapsedSamples = 0.0;
    learnBlockCounter = 0;
    workingSnapshot = LearnSnapshot{};
}

void LevrinAudioProcessor::acceptGatingBlock (double power) noexcept
{
    auto& w = workingSnapshot;

    if (power >= 0.0)
    {
        // Blocks beyond the preallocated history are dropped, so the integrated value then
        // reflects only the first kMaxGatingBlocks blocks.
        if (gatingBlockCount < (int) gatingBlocks.size())
            gatingBlocks[(size_t) gatingBlockCount++] = power;

        w.momentaryLUFS = Loudness::powerToLufs (power);

        shortTermRing[shortTermRingIndex] = power;
        shortTermRingIndex = (shortTermRingIndex + 1) % kShortTermBlocks;
        if (shortTermRingCount < kShortTermBlocks)
            ++shortTermRingCount;

        // Sums the filled slots; until the ring fills, the count stays below kShortTermBlocks and
        // slots past it are still zero.
        double sum = 0.0;
        for (int i = 0; i < shortTermRingCount; ++i)
            sum += shortTermRing[i];

        // Short-term loudness is the mean power of up to kShortTermBlocks recent blocks; a zero
        // total leaves the previous value.
        if (shortTermRingCount > 0 && sum > 0.0)
            w.shortTermLUFS = (float) Loudness::unflooredLufs (sum / shortTermRingCount);

        // Integrated loudness scans the whole history, so it is refreshed only on every tenth
        // accepted block, at counts 0, 10, 20 and so on.
        if (learnBlockCounter++ % 10 == 0)
            w.integratedLUFS = (float) computeIntegratedLoudness();
    }

    if (learnPeak > 0.0)
        w.samplePeakDBFS = (float) (20.0 * std::log10 (learnPeak));

    w.learnElapsedSeconds = (float) (learnElapsedSamples / currentSampleRate);

    const auto elapsed = w.learnElapsedSeconds;
    // Confidence is 1 until the run is both long enough and has enough gating blocks, then 2 until
    // kConfidenceHighSeconds, then 3.
    if (elapsed < kConfidenceLowSeconds || gatingBlockCount < kConfidenceMinBlocks)
        w.learnConfidence = 1;
    else if (elapsed < kConfidenceHighSeconds)
        w.learnConfidence = 2;
    else
        w.learnConfidence = 3;

    w.learnState = LearnSnapshot::measuring;
    publishFromAudioThread();
}

double LevrinAudioProcessor::computeIntegratedLoudness() const noexcept
{
    // Bounded by the history itself: a release may have emptied it.
    const auto count = juce::jmin (gatingBlockCount, (int) gatingBlocks.size());

    if (count <= 0)
        return Loudness::kNoValue;

    // The -70 LUFS absolute gate turned into a power by undoing kOffsetDB and the 10·log10 scale.
    const auto absoluteGate = std::pow (10.0, (-70.0 - Loudness::kOffsetDB) / 10.0);

    double sum = 0.0;
    int passed = 0;

    for (int i = 0; i < count; ++i)
    {
        if (gatingBlocks[(size_t) i] >= absoluteGate)
        {
            sum += gatingBlocks[(size_t) i];
            ++passed;
        }
    }

    if (passed == 0)
        return Loudness::kNoValue;

    // Relative gate 10 dB below the mean of the blocks that passed the absolute gate; a mean power
    // of 1.0 gives a gate of 0.1.
    const auto relativeGate = (sum / passed) * 0.1;
    sum = 0.0;
    passed = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto power = gatingBlocks[(size_t) i];

        // The second pass keeps only blocks above both gates and averages them.
        if (power >= relativeGate && power >= absoluteGate)
        {
            sum += power;
            ++passed;
        }
    }

    if (passed == 0)
        return Loudness::kNoValue;

    return Loudness::unflooredLufs (sum / passed);
}

//==============================================================================
bool LevrinAudioProcessor::toggleLearn() noexcept
{
    // The page is the flag's only writer, so a load and a store suffice.
    const auto wanted = ! learnActive.load (std::memory_order_relaxed);
    learnActive.store (wanted, std::memory_order_relaxed);
    // The new state is returned to the page.
    return wanted;
}

void LevrinAudioProcessor::timerCallback()
{
    // The finish runs first, so a record it publishes as done can be sent to idle in the same
    // tick.
    finishLearnIfPending();
    // Also while no audio runs, a deferred return to idle is not left waiting.
    publishedSnapshot.finishDeferredReturnToIdle();
}

void LevrinAudioProcessor::finishLearnIfPending()
{
    if (! finishPending.load (std::memory_order_acquire))
        return;

    // finishPending is still set here, so a new run cannot start while the finish reads the
    // measurement.
    finishLearn();

    // Cleared only now: until here the audio thread holds a new run back.
    finishPending.store (false, std::memory_order_release);
}

void LevrinAudioProcessor::finishLearn()
{
    // The target is read when the run finishes, not when it started.
    const auto target = (double) targetLevelValue->load (std::memory_order_relaxed);
    double level = Loudness::kNoValue, peak = Loudness::kNoValue, elapsedSeconds = 0.0;
    bool measured = false;

    {
        const std::lock_guard<std::mutex> guard (learnFinishLock);
        // Index 0 is LUFS in the choice list; RMS counts as measured once any samples were
        // counted.
        const auto lufsMode = learnMeasurementMode == 0;
        measured = lufsMode ? gatingBlockCount > 0 : learnRmsSampleCount > 0;
        elapsedSeconds = currentSampleRate > 0.0 ? learnElapsedSamples / currentSampleRate : 0.0;

        if (lufsMode)
            level = computeIntegratedLoudness();
        else if (learnRmsSampleCount > 0)
        {
            // Mean square over all channels and samples: e.g. stereo with 48000 frames and sums of
            // 12000 and 12000 gives 24000 / 96000 = 0.25, an RMS of 0.5, about -6.02 dB; the 1e-30
            // keeps log10 finite on silence.
            const auto meanSquare = (learnSumSqR + learnSumSqL) / ((double) juce::jmax (1, learnNumChannels) *
                                                                   (double) learnRmsSampleCount);
            level = 20.0 * std::log10 (std::sqrt (meanSquare) + 1e-30);
        }

        if (learnPeak > 0.0)
            peak = 20.0 * std::log10 (learnPeak);
    }

    // Starts from the last published record, so the running values the page already saw stay, with
    // state, level and peak replaced.
    auto record = readLearnSnapshot();
    record.learnState = LearnSnapshot::done;
    record.integratedLUFS = (float) level;
    record.samplePeakDBFS = (float) peak;

    // A non-finite level or peak must never reach the gain offset.
    const auto accepted = measured && std::isfinite (level) && std::isfinite (peak) && level > -70.0 &&
                          elapsedSeconds >= 1.0 && target - level <= kMaxLearnBoostDB;

    // A rejected run is published as done with confidence 0 and leaves the gain offset alone;
    // rejection covers no data, under 1 s of audio, a level at or below -70, a non-finite value,
    // or a needed boost above kMaxLearnBoostDB.
    if (! accepted)
    {
        record.learnConfidence = 0;
        publishedSnapshot.publish (record);
        return;
    }

    publishedSnapshot.publish (record);

    // The offset reaches the target unless the peak would pass kLearnPeakCeilingDB first, then is
    // clamped to the parameter range; e.g. target -18 and level -24 ask for 6 dB, but a peak only
    // 2 dB under the ceiling limits it to 2 dB.
    const auto offset =
        (float) juce::jlimit (-40.0, 40.0, juce::jmin (target - level, kLearnPeakCeilingDB - peak));

    if (auto* gainOffset = parameters.getParameter (ID::gainOffset.getParamID()))
    {
        // Marks this thread so parameterChanged ignores the change the finish itself makes, which
        // would otherwise send the fresh done record back to idle.
        threadApplyingLearnedGain.store (std::this_thread::get_id(), std::memory_order_relaxed);
        gainOffset->setValueNotifyingHost (gainOffset->convertTo0to1 (offset));
        threadApplyingLearnedGain.store (std::thread::id(), std::memory_order_relaxed);
    }
}

void LevrinAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    if (parameterID != ID::gainOffset.getParamID() && parameterID != ID::trim.getParamID())
        return;

    if (threadApplyingLearnedGain.load (std::memory_order_relaxed) == std::this_thread::get_id())
        return;

    // Only a done record returns to idle; changes while measuring or idle are ignored.
    if (publishedSnapshot.publishedLearnState() != LearnSnapshot::done)
        return;

    // Host automation arrives on the audio thread: this tries once and never waits.
    publishedSnapshot.returnToIdleIfDone();
}

//==============================================================================
void LevrinAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    // The UI language is saved as a code property alongside the parameters.
    state.setProperty ("uiLanguage", languageCodeFromIndex (uiLanguageIndex.load (std::memory_order_relaxed)),
                       nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void LevrinAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = StateCodec::parseStateBlob (data, sizeInBytes);

    // An unreadable blob, or a root tag other than the parameter tree's, leaves the current state
    // unchanged.
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    auto restored = juce::ValueTree::fromXml (*xml);
    // Non-finite values are removed before the tree replaces the live parameters.
    StateCodec::dropNonFiniteValues (restored);
    parameters.replaceState (restored);

    const auto& language = restored.getProperty ("uiLanguage");

    // State without the property keeps the current language.
    if (! language.isVoid())
        uiLanguageIndex.store (languageIndexFromCode (language.toString()), std::memory_order_relaxed);
}

//==============================================================================
juce::AudioProcessorEditor* LevrinAudioProcessor::createEditor()
{
    return new LevrinAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LevrinAudioProcessor();
}
