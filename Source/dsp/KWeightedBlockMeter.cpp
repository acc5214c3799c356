/*
 * Sets up and clears the K-weighted meter whose per-frame work is processRun, and closes each hop.
 * Sub-block sums form a four-slot ring: slots 0–3 hold left sums, 4–7 right sums. prepare clears
 * only the filters; reset clears only the ring.
 */
#include "KWeightedBlockMeter.h"

#include <algorithm>

void KWeightedBlockMeter::prepare (int hopFrames) noexcept
{
    resetFilters();
    hopSize = std::max (1, hopFrames);
}

void KWeightedBlockMeter::setCoefficients (const KWeightingCoefficients& coefficients) noexcept
{
    const auto& s1 = coefficients.stage1;
    const auto& s2 = coefficients.stage2;

    for (auto* pre : { &preFilterL, &preFilterR })
        pre->setCoefficients (s1[0], s1[1], s1[2], s1[3], s1[4]);

    // The RLB stage's numerator is fixed at {1, -2, 1}, so only the denominator pair comes from
    // the set.
    for (auto* rlb : { &rlbFilterL, &rlbFilterR })
        rlb->setCoefficients (1.0, -2.0, 1.0, s2[0], s2[1]);
}

void KWeightedBlockMeter::resetFilters() noexcept
{
    for (auto* filter : { &preFilterL, &preFilterR, &rlbFilterL, &rlbFilterR })
        filter->reset();
}

void KWeightedBlockMeter::reset() noexcept
{
    std::fill (std::begin (subBlockSumSq), std::end (subBlockSumSq), 0.0);
    std::fill (std::begin (subBlockCount), std::end (subBlockCount), 0);
    currentSubBlock = 0;
    samplesInHop = 0;
    blockPower = -1.0;
}

void KWeightedBlockMeter::completeHop() noexcept
{
    samplesInHop = 0;

    int frames = 0, filledSubBlocks = 0;
    double sumLeft = 0.0, sumRight = 0.0;

    for (int j = 0; j < 4; ++j)
    {
        if (subBlockCount[j] > 0)
        {
            frames += subBlockCount[j];
            sumLeft += subBlockSumSq[j];
            sumRight += subBlockSumSq[4 + j];
            ++filledSubBlocks;
        }
    }

    // Empty slots are skipped, and the power stays -1 until all four slots hold frames: after
    // reset the first three hops report -1, the fourth the first power. With 4800-frame hops,
    // frames is 19200 and each channel's sum is divided by it. A mono stream leaves the right sums
    // at zero.
    blockPower = (filledSubBlocks == 4 && frames > 0) ? sumRight / frames + sumLeft / frames : -1.0;

    // The ring wraps at four. The slot now entered holds the oldest hop, so clearing it keeps the
    // next block at the last four hops.
    currentSubBlock = (currentSubBlock + 1) % 4;
    subBlockSumSq[currentSubBlock] = 0.0;
    subBlockSumSq[4 + currentSubBlock] = 0.0;
    subBlockCount[currentSubBlock] = 0;
}
