#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "PeerViewability.h"

namespace levrin::web
{
bool PeerViewability::isViewable (const juce::Component& component)
{
    auto* peer = component.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (! component.isShowing() || peer == nullptr || windowSystem == nullptr)
        return false;

    const auto window =
        static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()));
    XWindowAttributes attributes{};
    juce::XWindowSystemUtilities::ScopedXLock xLock;

    // A window already gone answers with an error that the framework's error filter absorbs.
    return ::XGetWindowAttributes (windowSystem->getDisplay(), window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}
} // namespace levrin::web
