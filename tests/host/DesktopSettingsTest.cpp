// The desktop's scale factor and theme as the framework reads them where the X settings lack
// them: from the GNOME interface settings, here a settings file of the test's own
// (desktop-settings/, through GLib's keyfile backend) that asks for a scale of 2 and a dark theme.
// The test's X server has no settings manager and 96 dpi, so nothing else gives these.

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
};

TEST_F (DesktopSettingsTest, ScalingFactorScalesTheDisplay)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (display->scale, 2.0);
}

TEST_F (DesktopSettingsTest, DarkGtkThemeIsDarkMode)
{
    EXPECT_TRUE (juce::Desktop::getInstance().isDarkModeActive());
}
