#pragma once

namespace levrin::web
{
/** While it exists, X errors caused by the framework's own display connection are swallowed
    instead of reaching the process's error handler, which in many hosts ends the process.

    For requests that may name a window another process has already destroyed, such as
    releasing the window of a helper that died. Errors of other connections still reach the
    previous handler. Message thread only; traps do not nest. */
class XErrorTrap
{
public:
    XErrorTrap();
    ~XErrorTrap();

    XErrorTrap (const XErrorTrap&) = delete;
    XErrorTrap& operator= (const XErrorTrap&) = delete;
};
} // namespace levrin::web
