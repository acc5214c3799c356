#pragma once

#include "HostileState.h"

#include <fstream>
#include <iterator>
#include <string>

/** States that once hung, crashed or silenced the plug-in, kept as they were
    found, with what a restore of each must do. "restoresSeed" here means: as
    valid-state.bin restores alone. */
struct StateFixture
{
    const char* file;
    RestoreExpectation expectation;
    /** Only meaningful through the VST3 client: it carries a client section. */
    bool hostStateOnly;
};

inline const StateFixture stateFixtures[] = {
    // The framework's parser looped forever on this text.
    { "pi-inside-unclosed-tag.bin", RestoreExpectation::changesNothing, false },
    // The framework's parser read past the end of this text.
    { "char-reference-cut-at-end.bin", RestoreExpectation::changesNothing, false },
    // Accepted as they stood, these values silenced the output.
    { "nan-and-inf-values.bin", RestoreExpectation::anySafeOutcome, false },
    { "valid-state.bin", RestoreExpectation::restoresSeed, false },
    { "client-section-intact.hoststate", RestoreExpectation::restoresSeed, true },
    // Corrupted client-section lengths crashed the VST3 client's setState.
    { "client-section-length-beyond-state.hoststate", RestoreExpectation::restoresSeed, true },
    { "client-section-length-huge.hoststate", RestoreExpectation::restoresSeed, true },
    // A corrupted count inside the client section kept the VST3 client's tree reader looping.
    { "client-section-tree-count-3-bytes.hoststate", RestoreExpectation::restoresSeed, true },
    { "client-section-tree-count-4-bytes.hoststate", RestoreExpectation::restoresSeed, true },
    // A length that fits but lies cuts the plug-in's own state short.
    { "client-section-length-216.hoststate", RestoreExpectation::changesNothing, true },
};

inline Bytes readFixture (const std::string& file)
{
    std::ifstream stream (std::string (LEVRIN_STATE_FIXTURES) + "/" + file, std::ios::binary);
    return { std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>() };
}
