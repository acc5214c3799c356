#pragma once

#include <cmath>

namespace Loudness
{
/** BS.1770's offset between 10 log10 of the K-weighted power and LUFS. */
constexpr double kOffsetDB = -0.691;
constexpr float kNoValue = -100.0f;

/** 10 log10 (p) - 0.691, without a floor (p must be > 0). */
inline double unflooredLufs (double power) noexcept
{
    return 10.0 * std::log10 (power) + kOffsetDB;
}

/** Loudness of a K-weighted mean-square power, floored at -100 (also for p <= 0). */
inline float powerToLufs (double power) noexcept
{
    if (!(power > 0.0))
        return kNoValue;

    const auto lufs = (float) unflooredLufs (power);
    return lufs < kNoValue ? kNoValue : lufs;
}
} // namespace Loudness
