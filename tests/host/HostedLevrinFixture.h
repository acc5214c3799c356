#pragma once

#include "PluginSession.h"

#include <gtest/gtest.h>

/** A fresh instance of the built bundle per test, created as a host creates it. */
class HostedLevrinFixture : public testing::Test
{
protected:
    static juce::File builtBundle() { return juce::File (LEVRIN_BUILT_BUNDLE); }

    PluginSession session{ builtBundle() };
};
