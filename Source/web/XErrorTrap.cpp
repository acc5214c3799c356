#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "XErrorTrap.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace levrin::web
{
namespace
{
using ErrorHandler = int (*) (::Display*, XErrorEvent*);

::Display* trappedDisplay = nullptr;
ErrorHandler previousHandler = nullptr;

int handleError (::Display* display, XErrorEvent* error)
{
    if (display == trappedDisplay)
    {
        return 0;
    }

    return previousHandler != nullptr ? previousHandler (display, error) : 0;
}

juce::X11Symbols& x11()
{
    return *juce::X11Symbols::getInstance();
}
} // namespace

XErrorTrap::XErrorTrap()
{
    jassert (trappedDisplay == nullptr);

    trappedDisplay = juce::XWindowSystem::getInstance()->getDisplay();

    if (trappedDisplay == nullptr)
        return;

    // Requests already in flight may name the same dead window: they are trapped too.
    previousHandler = x11().xSetErrorHandler (handleError);
    x11().xSync (trappedDisplay, False);
}

XErrorTrap::~XErrorTrap()
{
    if (trappedDisplay != nullptr)
    {
        // Every error of the trapped requests arrives before the handler goes back.
        x11().xSync (trappedDisplay, False);
        x11().xSetErrorHandler (previousHandler);
    }

    trappedDisplay = nullptr;
    previousHandler = nullptr;
}
} // namespace levrin::web
