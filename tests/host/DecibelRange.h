#pragma once

/** A linear decibel parameter range as the host sees it: normalised 0 at the start, 1 at the end. */
struct DecibelRange
{
    float startDb;
    float endDb;

    constexpr float toNormalised (float valueDb) const { return (valueDb - startDb) / (endDb - startDb); }
};

inline constexpr DecibelRange kGainOffsetRange{ -40.0f, 40.0f };
inline constexpr DecibelRange kTrimRange{ -6.0f, 6.0f };
