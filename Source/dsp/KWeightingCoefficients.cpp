#include "KWeightingCoefficients.h"

#include <cmath>

namespace
{
// The standard's own table for 48 kHz.
const KWeightingCoefficients kSet48000{ { 1.53512485958697, -2.69169618940638, 1.19839281085285,
                                          -1.69065929318241, 0.73248077421585 },
                                        { -1.99004745483398, 0.99007225036621 } };

// The same response at 44.1 kHz (within 0.01 dB of the 48 kHz set from 10 Hz to 20 kHz).
const KWeightingCoefficients kSet44100{ { 1.5308412300498355, -2.6509799951547297, 1.1690790799215869,
                                          -1.6636551132560204, 0.7125954280732254 },
                                        { -1.9891696736297957, 0.9891990357870394 } };

// Analog prototypes whose bilinear transforms reproduce the 48 kHz table to about 1e-15.
constexpr double kShelfCentreHz = 1681.974450955533;
constexpr double kShelfGainDB = 3.999843853973347;
constexpr double kShelfQ = 0.7071752369554196;
// The shelf's mid-band gain is Vh raised to this power rather than sqrt (Vh):
// the value that makes the design meet the 48 kHz table's b0 and b2.
constexpr double kShelfMidGainExponent = 0.4996667741545416;
constexpr double kHighPassCentreHz = 38.13547087602444;
constexpr double kHighPassQ = 0.5003270373238773;

double prewarp (double centreHz, double sampleRate)
{
    return std::tan (M_PI * centreHz / sampleRate);
}
} // namespace

KWeightingCoefficients KWeightingCoefficients::designedFor (double sampleRate)
{
    KWeightingCoefficients set;

    {
        const auto k = prewarp (kShelfCentreHz, sampleRate);
        const auto vh = std::pow (10.0, kShelfGainDB / 20.0);
        const auto vb = std::pow (vh, kShelfMidGainExponent);
        const auto a0 = 1.0 + k / kShelfQ + k * k;
        set.stage1 = { (vh + vb * k / kShelfQ + k * k) / a0, 2.0 * (k * k - vh) / a0,
                       (vh - vb * k / kShelfQ + k * k) / a0, 2.0 * (k * k - 1.0) / a0,
                       (1.0 - k / kShelfQ + k * k) / a0 };
    }

    {
        const auto k = prewarp (kHighPassCentreHz, sampleRate);
        const auto a0 = 1.0 + k / kHighPassQ + k * k;
        set.stage2 = { 2.0 * (k * k - 1.0) / a0, (1.0 - k / kHighPassQ + k * k) / a0 };
    }

    return set;
}

KWeightingCoefficients KWeightingCoefficients::forSampleRate (double sampleRate)
{
    switch (rateKey (sampleRate))
    {
        case 44100:
            return kSet44100;
        case 48000:
            return kSet48000;
        default:
            break;
    }

    // Below twice the shelf's centre the prototype lies above Nyquist and has no
    // digital counterpart; such rates keep the 48 kHz set.
    const auto key = (double) rateKey (sampleRate);
    return key > 2.0 * kShelfCentreHz ? designedFor (key) : kSet48000;
}
