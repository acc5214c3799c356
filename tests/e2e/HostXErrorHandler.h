#pragma once

/** The host's X error handler, set before any plug-in is loaded, as hosts set theirs.

    Errors of the host's own requests are reported on standard error and ignored, as a
    framework application does: a plug-in or its helper may destroy a window the host still
    asks about, which is ordinary. An error of any other connection ends the host through Xlib's
    default handler, as the strict handlers of many hosts do: a plug-in must keep the errors of
    its own connections to itself. */
class HostXErrorHandler
{
public:
    /** Once, on the message thread, after the framework has opened the host's display. */
    static void install();
};
