#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "FrameworkXErrorFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace levrin::web
{
namespace
{
using ErrorHandler = int (*) (::Display*, XErrorEvent*);

std::atomic<ErrorHandler> previousHandler{ nullptr };

bool isFrameworkDisplay (::Display* display)
{
    const auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr && windowSystem->getDisplay() == display;
}

int filterError (::Display* display, XErrorEvent* error)
{
    if (isFrameworkDisplay (display))
        return 0;

    const auto previous = previousHandler.load();
    return previous != nullptr ? previous (display, error) : 0;
}

/** Puts the previous handler back when this code leaves the process, unless another handler
    was installed on top of the filter since. */
struct Installation
{
    Installation() { previousHandler = ::XSetErrorHandler (filterError); }

    ~Installation()
    {
        const auto current = ::XSetErrorHandler (previousHandler.load());

        if (current != filterError)
            ::XSetErrorHandler (current);
    }
};
} // namespace

void FrameworkXErrorFilter::install()
{
    static const Installation installation;
}
} // namespace levrin::web
