#pragma once

namespace levrin::web
{
/** Keeps X errors of the framework's own display connection from reaching the process's error
    handler, which in many hosts ends the process on any error.

    The framework's requests may name windows that another process or the host has already
    destroyed: the window of a helper that died a moment ago, or the editor's own window when
    the host destroys its parent first. A stand-alone program of the framework ignores such
    errors; inside a host the host's handler is in force, so this filter ignores them there.
    The same holds for the connection on which the layer watches the editor's windows and the
    host's (WindowMapWatcher). Errors of every other connection still reach the handler that
    was installed before.

    Once installed, the filter stays for the life of the process, and so does the module that
    holds it: other handlers installed later may call it at any time. */
class FrameworkXErrorFilter
{
public:
    /** Installs the filter once for the process; later calls do nothing. Message thread. */
    static void install();
};
} // namespace levrin::web
