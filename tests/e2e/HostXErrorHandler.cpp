// Sets one process-wide Xlib error handler that tells errors on the host's display apart from
// those of any other connection, by the Display pointer saved when it was installed.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "HostXErrorHandler.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
using ErrorHandler = int (*) (::Display*, XErrorEvent*);

::Display* hostDisplay = nullptr;
// Whatever XSetErrorHandler returned at install; errors of other connections are passed to it.
ErrorHandler xlibDefaultHandler = nullptr;

int handleError (::Display* display, XErrorEvent* error)
{
    if (display != hostDisplay)
        return xlibDefaultHandler (display, error);

    std::fprintf (stderr, "LevrinEditorHost: X error %d of the host's request %d.%d on 0x%lx, ignored\n",
                  error->error_code, error->request_code, error->minor_code, error->resourceid);
    // Returning from the handler lets Xlib carry on instead of ending the process.
    return 0;
}
} // namespace

void HostXErrorHandler::install()
{
    hostDisplay = juce::XWindowSystem::getInstance()->getDisplay();

    // Xlib answers the handler in force, its default one when none was set.
    xlibDefaultHandler = juce::X11Symbols::getInstance()->xSetErrorHandler (handleError);
}
