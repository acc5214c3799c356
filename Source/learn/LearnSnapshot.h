#pragma once

#include <cstdint>

/** One record of Learn's state and readings, as the page shows it.

    Loudness fields are in LUFS, the peak in dBFS; -100 means "no value" and
    consumers treat anything at or below -99 as such.
*/
struct LearnSnapshot
{
    enum State : int32_t
    {
        idle = 0,
        measuring = 1,
        done = 2
    };

    /** 0 none (also: a refused run once done), 1 low, 2 medium, 3 high. */
    int32_t learnState = idle;
    int32_t learnConfidence = 0;
    float momentaryLUFS = -100.0f;
    float shortTermLUFS = -100.0f;
    float integratedLUFS = -100.0f;
    float samplePeakDBFS = -100.0f;
    float learnElapsedSeconds = 0.0f;

    bool operator== (const LearnSnapshot& other) const noexcept
    {
        return learnState == other.learnState && learnConfidence == other.learnConfidence &&
               momentaryLUFS == other.momentaryLUFS && shortTermLUFS == other.shortTermLUFS &&
               integratedLUFS == other.integratedLUFS && samplePeakDBFS == other.samplePeakDBFS &&
               learnElapsedSeconds == other.learnElapsedSeconds;
    }
    bool operator!= (const LearnSnapshot& other) const noexcept { return !operator== (other); }
};
