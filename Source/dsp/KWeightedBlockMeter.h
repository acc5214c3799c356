#pragma once

#include "Biquad.h"
#include "KWeightingCoefficients.h"

#include <algorithm>

/** K-weighted mean-square power of the last 400 ms of a stereo or mono stream,
    delivered once per hop (100 ms once prepared with a hop of 0.1 s).

    Each channel runs through the two K-weighting stages; the squared outputs
    are summed into four hop-long sub-blocks, so a hop costs a sum over four
    values instead of a pass over the whole 400 ms block. Channels are weighted
    1.0; a mono frame feeds channel 0 only.

    Audio thread only while processing; prepare/reset may also run on the
    preparing thread. Never allocates, never locks.
*/
class KWeightedBlockMeter
{
public:
    /** Clears the filter states and sets the hop length in frames (at least 1).
        Sums, counts and the last block power are kept. */
    void prepare (int hopFrames) noexcept;

    /** Installs the two stages on both channels; filter states are kept. */
    void setCoefficients (const KWeightingCoefficients& coefficients) noexcept;

    /** Clears the four filter states. */
    void resetFilters() noexcept;

    /** Starts a new block: sums, counts, hop position and the last block power
        are cleared, the filters keep running. */
    void reset() noexcept;

    /** Filters and accumulates one frame; `right` is used only when `stereo`.
        @returns true when this frame completes a hop; lastBlockPower() is then fresh. */
    bool processSample (double left, double right, bool stereo) noexcept
    {
        const auto frame = [left, right] (int) { return Frame{ left, right }; };
        return stereo ? processRun<true> (1, frame) : processRun<false> (1, frame);
    }

    /** One frame for processRun; `right` is ignored for mono runs. */
    struct Frame
    {
        double left, right;
    };

    /** Frames still to come before the hop in progress completes; a run may
        take up to this many (and always at least one). */
    int framesUntilHop() const noexcept { return std::max (1, hopSize - samplesInHop); }

    /** Filters and accumulates `numFrames` frames (at most framesUntilHop())
        with exactly the arithmetic of as many processSample calls, but with
        the filter states and the current sums held locally for the run and no
        hop test per frame. `frameAt (i)` supplies frame i of the run; callers
        fold their own per-frame work into it, so that it interleaves with the
        filters' dependency chains.
        @returns true when the run's last frame completes a hop. */
    template <bool stereo, typename FrameSource>
    bool processRun (int numFrames, FrameSource&& frameAt) noexcept
    {
        auto preL = preFilterL, rlbL = rlbFilterL, preR = preFilterR, rlbR = rlbFilterR;
        auto sumSqL = subBlockSumSq[currentSubBlock];
        auto sumSqR = subBlockSumSq[4 + currentSubBlock];

        for (int i = 0; i < numFrames; ++i)
        {
            const Frame frame = frameAt (i);
            const auto y0 = rlbL.processSample (preL.processSample (frame.left));
            sumSqL += y0 * y0;

            if constexpr (stereo)
            {
                const auto y1 = rlbR.processSample (preR.processSample (frame.right));
                sumSqR += y1 * y1;
            }
        }

        preFilterL = preL;
        rlbFilterL = rlbL;
        preFilterR = preR;
        rlbFilterR = rlbR;
        subBlockSumSq[currentSubBlock] = sumSqL;
        subBlockSumSq[4 + currentSubBlock] = sumSqR;
        subBlockCount[currentSubBlock] += numFrames;
        samplesInHop += numFrames;

        if (samplesInHop < hopSize)
            return false;

        completeHop();
        return true;
    }

    /** Power of the last complete 400 ms block (sum of the channels' mean
        squares), or -1.0 while fewer than four sub-blocks hold frames. */
    double lastBlockPower() const noexcept { return blockPower; }

    int getHopSize() const noexcept { return hopSize; }

private:
    void completeHop() noexcept;

    Biquad preFilterL, preFilterR, rlbFilterL, rlbFilterR;
    double subBlockSumSq[8]{};
    int subBlockCount[4]{};
    int currentSubBlock = 0;
    int samplesInHop = 0;
    int hopSize = 0;
    double blockPower = -1.0;
};
