#pragma once

#include "learn/SharedLearnSnapshot.h"

#include <gtest/gtest.h>

/** Holds a writer inside the shared Learn record, as another thread can be at
    the moment a parameter change arrives, and lets it leave without writing. */
struct SharedLearnSnapshotProbe
{
    SharedLearnSnapshot& shared;
    uint32_t claimed = 0;

    void enter() { ASSERT_TRUE (shared.tryClaim (claimed)); }
    void leave() { shared.withdraw (claimed); }
    bool returnToIdleDeferred() const { return shared.deferredReturnToIdle.load() != 0; }
};
