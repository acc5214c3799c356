#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "XRequestCount.h"

#include "web/WindowMapWatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace levrin::web::test
{
unsigned long xRequestsSentByTheLayer()
{
    auto* framework = juce::XWindowSystem::getInstance()->getDisplay();
    auto* watcher = WindowMapWatcher::get()->getConnection();

    // The number the next request will carry, less one: the requests sent so far.
    return ::XNextRequest (framework) - 1 + ::XNextRequest (watcher) - 1;
}
} // namespace levrin::web::test
