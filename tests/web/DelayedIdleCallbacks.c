/* Preloaded into a test run, this library makes the browser helper run every callback it queues
   with g_idle_add a while later, as a main loop kept busy would: a test can then act between an
   event the helper heard and the work it put off until idle. Other programs are left alone. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <glib.h>
#include <stdlib.h>
#include <string.h>

static const guint kDelayMs = 3000;

guint g_idle_add (GSourceFunc function, gpointer data)
{
    static guint (*next) (GSourceFunc, gpointer) = NULL;

    if (strcmp (program_invocation_short_name, "LevrinWebHelper") == 0)
        return g_timeout_add (kDelayMs, function, data);

    if (next == NULL)
        next = (guint (*) (GSourceFunc, gpointer)) dlsym (RTLD_NEXT, "g_idle_add");

    return next (function, data);
}
