#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

/** A stereo programme of 1 kHz sine segments, the same on both channels, with
    the phase running on across segment boundaries.

    Levels are in dBFS of the sine's peak amplitude, as EBU Tech 3341 states
    its test signals: a 0 dBFS sine has a peak of 1.0.
*/
class ToneProgramme
{
public:
    struct Segment
    {
        double levelDbfs;
        double seconds;
    };

    static constexpr double toneFrequencyHz = 1000.0;

    ToneProgramme (std::vector<Segment> segmentsToPlay, double rateHz)
        : segments (std::move (segmentsToPlay))
        , sampleRate (rateHz)
    {
        for (const auto& segment : segments)
        {
            segmentEndFrames.push_back (totalFrames += std::llround (segment.seconds * sampleRate));
            amplitudes.push_back (std::pow (10.0, segment.levelDbfs / 20.0));
        }
    }

    int64_t lengthFrames() const noexcept { return totalFrames; }

    /** The sample at a frame index (both channels carry it). */
    float sampleAt (int64_t frame) const noexcept
    {
        const auto cycles = toneFrequencyHz * (double) frame / sampleRate;
        return (float) (amplitudeAt (frame) * std::sin (2.0 * M_PI * (cycles - std::floor (cycles))));
    }

private:
    double amplitudeAt (int64_t frame) const noexcept
    {
        size_t index = 0;
        while (index + 1 < segments.size() && frame >= segmentEndFrames[index])
            ++index;
        return amplitudes[index];
    }

    std::vector<Segment> segments;
    std::vector<int64_t> segmentEndFrames;
    std::vector<double> amplitudes;
    double sampleRate;
    int64_t totalFrames = 0;
};
