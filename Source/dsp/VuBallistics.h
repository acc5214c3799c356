#pragma once

#include <cmath>

/** VU ballistics on one channel: a one-pole smoother of the squared signal with
    equal attack and release, read as an RMS amplitude.

    The arithmetic is the framework's RMS ballistics filter step for step
    (state = x^2 + c (state - x^2), c = exp (-2 pi 1000 / (fs t_ms))), but the
    square root is taken only when a level is read, not at every sample.
*/
class VuBallistics
{
public:
    void prepare (double sampleRate, float timeMs) noexcept
    {
        const auto expFactor = -2.0 * M_PI * 1000.0 / sampleRate;
        coefficient = timeMs < 1.0e-3f ? 0.0f : (float) std::exp (expFactor / timeMs);
        reset();
    }

    void reset() noexcept { meanSquare = 0.0f; }

    void processSample (float magnitude) noexcept
    {
        const auto squared = magnitude * magnitude;
        meanSquare = squared + coefficient * (meanSquare - squared);
    }

    /** The smoothed RMS amplitude after the last sample. */
    float level() const noexcept { return std::sqrt (meanSquare); }

private:
    float coefficient = 0.0f;
    float meanSquare = 0.0f;
};
