#pragma once

#include "HostileState.h"

#include <random>

/** Makes hostile states from valid seed blobs, reproducibly from one number:
    bit flips, truncations, mutated XML text, corrupted headers, random bytes,
    deep nesting and, for host states, corrupted client sections. Each case
    says what its restore must do, known from how it was made. */
class StateFuzzer
{
public:
    StateFuzzer (std::vector<Bytes> validSeeds, std::uint32_t randomSeed);

    /** A state as `setStateInformation` receives it. */
    HostileState nextPluginState();

    /** A state as a host hands it to IComponent::setState, client section included. */
    HostileState nextHostState();

    /** Seeds with every "value" and the language redrawn, extreme and odd numbers
        included, from the default blob the plug-in writes. */
    static std::vector<Bytes> makeSeeds (const Bytes& defaultBlob, size_t count, std::uint32_t randomSeed);

private:
    HostileState flipBits();
    HostileState truncate();
    HostileState insertToken();
    HostileState deleteDelimiter();
    HostileState replaceValue();
    HostileState corruptHeader();
    HostileState randomBytes();
    HostileState nestDeeply();
    HostileState splice();

    HostileState corruptClientLength();
    HostileState corruptClientTree();

    HostileState fromSeedText (size_t seedIndex, std::string text, RestoreExpectation expectation,
                               std::string mutation) const;
    size_t pickSeed();
    size_t pick (size_t count);

    std::vector<Bytes> seeds;
    std::mt19937 random;
};
