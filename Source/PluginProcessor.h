#pragma once

#include "dsp/KWeightedBlockMeter.h"
#include "dsp/VuBallistics.h"
#include "learn/SharedLearnSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

/** Levrin's audio processor: channel utilities, a smoothed trim and gain
    offset, input and output meters, and Learn, which measures the programme
    and sets the gain offset toward a target.

    Threads: processBlock runs on the audio thread; prepareToPlay,
    releaseResources and the state calls on the host's thread; the editor, the
    Learn finish and the page's native functions on the message thread. The
    parameter listener runs on the thread that changed the value: the audio
    thread itself for automation a host passes with a block. Values that cross
    threads are atomics; the Learn record crosses as a whole through a
    sequence counter.
*/
class LevrinAudioProcessor final : public juce::AudioProcessor,
                                   private juce::Timer,
                                   public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr double kLufsHopSeconds = 0.1;
    static constexpr double kLufsBlockSeconds = 0.4;
    static constexpr int kMaxGatingBlocks = 4000;
    static constexpr int kShortTermBlocks = 30;
    static constexpr float kConfidenceLowSeconds = 5.0f;
    static constexpr int kConfidenceMinBlocks = 50;
    static constexpr float kConfidenceHighSeconds = 15.0f;
    static constexpr double kMaxLearnBoostDB = 24.0;
    static constexpr double kLearnPeakCeilingDB = -4.0;
    static constexpr double kGainRampSeconds = 0.02;
    static constexpr float kVuTimeMs = 300.0f;
    static constexpr float kPeakFallSeconds = 0.3f;
    static constexpr int kLearnFinishPollMs = 20;

    //==============================================================================
    LevrinAudioProcessor();
    ~LevrinAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

    //==============================================================================
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    //==============================================================================
    const juce::String getName() const override { return "Levrin"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    //==============================================================================
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    //==============================================================================
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    /** Runs the finish of a stopped Learn run, if one waits (message thread).
        A timer calls it; the audio thread only marks the stop, because posting
        a message from there would lock and allocate. */
    void finishLearnIfPending();

    /** The Learn button: flips learnActive (message thread); returns its new value. */
    bool toggleLearn() noexcept;

    /** A consistent copy of the published Learn record (any thread). */
    LearnSnapshot readLearnSnapshot() const noexcept { return publishedSnapshot.read(); }

    /** Sequence count of the published Learn record: 2n after n publications. */
    uint32_t learnSnapshotSequence() const noexcept { return publishedSnapshot.sequence(); }

    /** The gated integrated loudness (LUFS) of the stored gating blocks, or -100. */
    double computeIntegratedLoudness() const noexcept;

    //==============================================================================
    // Published levels: written by the audio thread, read anywhere (relaxed).
    // Linear amplitudes, except the two momentary values in LUFS (-100: none).
    std::atomic<float> inputPeakL{ 0.0f }, inputPeakR{ 0.0f };
    std::atomic<float> inputRmsL{ 0.0f }, inputRmsR{ 0.0f };
    std::atomic<float> outputPeakL{ 0.0f }, outputPeakR{ 0.0f };
    std::atomic<float> outputRmsL{ 0.0f }, outputRmsR{ 0.0f };
    std::atomic<float> vuLevelL{ 0.0f }, vuLevelR{ 0.0f };
    std::atomic<float> vuLevelOutL{ 0.0f }, vuLevelOutR{ 0.0f };
    std::atomic<float> momentaryLufsIn{ -100.0f }, momentaryLufsOut{ -100.0f };

    /** Learn switched on; written only by toggleLearn, read once per block. */
    std::atomic<bool> learnActive{ false };

    juce::AudioProcessorValueTreeState parameters;

    /** Interface language: 0 "en", 1 "fr", 2 "zh-Hans". */
    std::atomic<int> uiLanguageIndex{ 0 };

private:
    //==============================================================================
    struct ChannelLevels
    {
        float peakL = 0.0f, peakR = 0.0f, sumSqL = 0.0f, sumSqR = 0.0f;
    };

    struct PeakHolds
    {
        float left = 0.0f, right = 0.0f;
    };

    void applyChannelUtilities (juce::AudioBuffer<float>&, int numSamples) const noexcept;
    void applyGain (juce::AudioBuffer<float>&, float totalGainDB) noexcept;
    bool detectLearnEdge (bool learning, int numChannels) noexcept;
    void startLearn (int numChannels) noexcept;
    void stopLearn() noexcept;

    /** One side's meters and the levels they publish: the input side after the
        channel utilities, the output side after the gain. */
    struct MeterSide
    {
        KWeightedBlockMeter& loudness;
        VuBallistics& vuLeft;
        VuBallistics& vuRight;
        PeakHolds& peakHolds;
        std::atomic<float>& peakL;
        std::atomic<float>& peakR;
        std::atomic<float>& rmsL;
        std::atomic<float>& rmsR;
        std::atomic<float>& vuL;
        std::atomic<float>& vuR;
        std::atomic<float>& momentary;
    };

    MeterSide inputSide() noexcept;
    MeterSide outputSide() noexcept;
    /** Peak, RMS, VU and loudness of one side in one pass, with Learn's
        accumulation folded in while `learning`. */
    void measureSide (const juce::AudioBuffer<float>&, int numChannels, const MeterSide&,
                      bool learning) noexcept;
    template <bool stereo, bool learning>
    void measureChannels (const float* left, const float* right, int numSamples, const MeterSide&) noexcept;
    void publishPeakAndRms (const ChannelLevels&, int numSamples, const MeterSide&) noexcept;

    void resetLearnMeasurement() noexcept;
    void acceptGatingBlock (double power) noexcept;
    void publishFromAudioThread() noexcept;

    void timerCallback() override;
    void finishLearn();
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    //==============================================================================
    // Parameter values, looked up once: the block reads them without string lookups.
    std::atomic<float>* gainOffsetValue = nullptr;
    std::atomic<float>* trimValue = nullptr;
    std::atomic<float>* targetLevelValue = nullptr;
    std::atomic<float>* measurementModeValue = nullptr;
    std::atomic<float>* phaseInvertLValue = nullptr;
    std::atomic<float>* phaseInvertRValue = nullptr;
    std::atomic<float>* channelSwapValue = nullptr;
    std::atomic<float>* monoSumValue = nullptr;
    std::atomic<float>* msModeValue = nullptr;

    juce::dsp::Gain<float> gainSmoothed;
    VuBallistics vuFilterInL, vuFilterInR, vuFilterOutL, vuFilterOutR;
    KWeightedBlockMeter inputLoudness, outputLoudness;

    // The Learn measurement: audio thread while a run is on; the finish reads it
    // after finishPending has handed the run over.
    std::vector<double> gatingBlocks;
    int gatingBlockCount = 0;
    double shortTermRing[kShortTermBlocks]{};
    int shortTermRingIndex = 0;
    int shortTermRingCount = 0;
    double learnPeak = 0.0;
    double learnSumSqL = 0.0;
    double learnSumSqR = 0.0;
    int64_t learnRmsSampleCount = 0;
    bool wasLearning = false;
    int learnMeasurementMode = 0;
    int learnNumChannels = 2;
    double learnElapsedSamples = 0.0;
    int learnBlockCounter = 0;

    /** A stopped run waits for its finish. While it is set, a new run is held
        back, so the finish never reads accumulators of a newer run. */
    std::atomic<bool> finishPending{ false };

    SharedLearnSnapshot publishedSnapshot;
    LearnSnapshot workingSnapshot;
    /** The audio thread could not publish (another writer was inside): retry next block. */
    bool workingSnapshotUnpublished = false;
    /** The thread inside finishLearn's own change of the gain offset, which must not undo the
        done record; a change from any other thread at that moment still does. */
    std::atomic<std::thread::id> threadApplyingLearnedGain{};
    static_assert (std::atomic<std::thread::id>::is_always_lock_free);

    PeakHolds inputPeakHold, outputPeakHold;
    double currentSampleRate = 44100.0;

    /** Serialises the Learn finish with preparation and release, which clear
        and free the measurement it reads. Never taken on the audio thread. */
    std::mutex learnFinishLock;

    // Tests reach the Learn measurement directly to set up exact histories.
    friend struct LevrinProcessorProbe;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevrinAudioProcessor)
};
