/*
 * Maps or unmaps a window through a short-lived X connection of its own, which it closes before
 * returning.
 */
#include "WindowMapping.h"

#include <X11/Xlib.h>
#include <cstdint>

namespace levrin::web::test
{
void setWindowMapped (void* windowHandle, bool mapped)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;

    const auto window = static_cast<Window> (reinterpret_cast<std::uintptr_t> (windowHandle));

    if (mapped)
        XMapWindow (display, window);
    else
        XUnmapWindow (display, window);

    // Closing the connection sends the queued map or unmap request to the server.
    XCloseDisplay (display);
}
} // namespace levrin::web::test
