#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "FrameworkXErrorFilter.h"

#include "WindowMapWatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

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
    if (isFrameworkDisplay (display) || WindowMapWatcher::isWatcherConnection (display))
        return 0;

    const auto previous = previousHandler.load();
    return previous != nullptr ? previous (display, error) : 0;
}

/** Keeps the module that holds this code mapped until the process ends.

    Xlib's handler chain cannot be taken apart safely: a handler installed later (another copy
    of this code from another path, another plug-in) keeps ours as its previous one and calls it
    long after the host has unloaded us. So our handler's code must stay. Asked by our own path
    without loading anything; in an executable there is nothing to keep. */
void keepThisModuleMapped()
{
    Dl_info module{};

    if (::dladdr (reinterpret_cast<void*> (&filterError), &module) != 0 && module.dli_fname != nullptr)
        ::dlopen (module.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
} // namespace

void FrameworkXErrorFilter::install()
{
    static const auto installed = []
    {
        keepThisModuleMapped();
        previousHandler = ::XSetErrorHandler (filterError);
        return true;
    }();

    juce::ignoreUnused (installed);
}
} // namespace levrin::web
