// The desktop's scale factor and theme as the framework reads them where the X settings lack
// them: from the desktop's settings, here a settings file of the test's own (through GLib's keyfile
// backend), with the test's own copy of Ubuntu's per-output scale schema installed
// (desktop-schemas/). The test's X server has no settings manager and 96 dpi, so nothing else
// gives these.
//
// The framework reads the settings once a process, so each fixture runs alone on a settings file
// of its own (a test each in CMakeLists.txt):
// - DesktopSettingsTest, desktop-settings/: GNOME's scale of 2 and a dark theme. Ubuntu's
//   per-output scale is not set: only its schema's default names the test's output.
// - UbuntuDesktopSettingsTest, ubuntu-desktop-settings/: Ubuntu's scale of 12/8 for the test's
//   output (the X server names it "screen") and 32/8 for another, besides GNOME's scale of 2.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

class DesktopSettingsTest : public testing::Test
{
protected:
    // The framework takes a display's scale from the desktop only in a standalone application,
    // which it recognises by the factory that START_JUCE_APPLICATION installs (never called
    // here). Installed before the framework first asks for the displays.
    static void SetUpTestSuite()
    {
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    }

    static double primaryDisplayScale()
    {
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        return display != nullptr ? display->scale : 0.0;
    }
};

class UbuntuDesktopSettingsTest : public DesktopSettingsTest
{
};

TEST_F (DesktopSettingsTest, ScalingFactorScalesTheDisplay)
{
    EXPECT_EQ (primaryDisplayScale(), 2.0) << "3 would be the Ubuntu schema's default taken as set";
}

TEST_F (DesktopSettingsTest, DarkGtkThemeIsDarkMode)
{
    EXPECT_TRUE (juce::Desktop::getInstance().isDarkModeActive());
}

TEST_F (UbuntuDesktopSettingsTest, OutputsScaleFactorComesFirst)
{
    EXPECT_EQ (primaryDisplayScale(), 1.5) << "4 would be another output's, 2 GNOME's";
}
