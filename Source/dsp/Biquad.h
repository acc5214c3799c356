#pragma once

/** One second-order section in transposed direct form II, coefficients
    normalised to a0 = 1, in double precision.

    The arithmetic and its order are those of the framework's IIR filter
    (y = b0 x + s1; s1 = b1 x - a1 y + s2; s2 = b2 x - a2 y), so results are
    bit-identical to it; holding coefficients and state side by side keeps the
    per-sample path free of indirections.
*/
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    void setCoefficients (double newB0, double newB1, double newB2, double newA1, double newA2) noexcept
    {
        b0 = newB0;
        b1 = newB1;
        b2 = newB2;
        a1 = newA1;
        a2 = newA2;
    }

    void reset() noexcept { s1 = s2 = 0.0; }

    double processSample (double x) noexcept
    {
        const auto y = (b0 * x) + s1;
        s1 = (b1 * x) - (a1 * y) + s2;
        s2 = (b2 * x) - (a2 * y);
        return y;
    }
};
