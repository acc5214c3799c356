// Asks the framework's X window system, without creating it, for its open display, and returns
// that display's name, or empty when either is missing.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "FrameworkDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace levrin::web
{
std::string getFrameworkDisplayName()
{
    const auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    return display != nullptr ? ::XDisplayString (display) : "";
}
} // namespace levrin::web
