#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

/** What a restore of a hostile state must do to the plug-in's own state. */
enum class RestoreExpectation
{
    /** Malformed by construction: every value stays as it was. */
    changesNothing,
    /** The plug-in's own blob inside is intact: it restores exactly as that blob alone does. */
    restoresSeed,
    /** May restore or be refused; either way no hang, no crash, finite values. */
    anySafeOutcome
};

/** One mutated state, with the seed it came from and how it was mutated. */
struct HostileState
{
    Bytes bytes;
    RestoreExpectation expectation = RestoreExpectation::anySafeOutcome;
    size_t seedIndex = 0;
    std::string mutation;
};
