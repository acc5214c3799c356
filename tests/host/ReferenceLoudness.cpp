/*
 * Measures integrated loudness with libebur128. The programme goes in as chunks of 4096 frames,
 * interleaved channel by channel, and the gated global loudness is read at the end. A unique_ptr
 * owns the meter and its deleter calls ebur128_destroy, so the meter is freed on every exit,
 * including the throws from check.
 */
#include "ReferenceLoudness.h"

#include <ebur128.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{
struct MeterDeleter
{
    // ebur128_destroy takes the address of the pointer, hence the local copy.
    void operator() (ebur128_state* state) const { ebur128_destroy (&state); }
};

using Meter = std::unique_ptr<ebur128_state, MeterDeleter>;

constexpr int kChunkFrames = 4096;

void check (int result, const char* what)
{
    if (result != EBUR128_SUCCESS)
        throw std::runtime_error (std::string ("libebur128: ") + what + " failed");
}
} // namespace

double ReferenceLoudness::integratedLufs (const juce::AudioBuffer<float>& programme, double sampleRate)
{
    const auto channels = programme.getNumChannels();
    Meter meter (ebur128_init ((unsigned) channels, (unsigned long) sampleRate, EBUR128_MODE_I));

    if (meter == nullptr)
        throw std::runtime_error ("libebur128: init failed");

    // One chunk's worth of interleaved frames, reused for every chunk.
    std::vector<float> interleaved ((size_t) (kChunkFrames * channels));

    for (int start = 0; start < programme.getNumSamples(); start += kChunkFrames)
    {
        // The last chunk can be shorter, and only its frames are passed on.
        const auto frames = juce::jmin (kChunkFrames, programme.getNumSamples() - start);

        for (int frame = 0; frame < frames; ++frame)
            for (int channel = 0; channel < channels; ++channel)
                interleaved[(size_t) (frame * channels + channel)] =
                    programme.getSample (channel, start + frame);

        check (ebur128_add_frames_float (meter.get(), interleaved.data(), (size_t) frames), "add frames");
    }

    double lufs = 0.0;
    check (ebur128_loudness_global (meter.get(), &lufs), "integrated loudness");
    return lufs;
}
