/* Preloaded into a test run, this library makes the process behave as on a kernel built without
   scheduler statistics: no thread's or process's schedstat file can be opened. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <sys/types.h>

static int isSchedulerStatistics (const char* path)
{
    const char* const name = "/schedstat";
    const size_t length = strlen (path);
    return length >= strlen (name) && strcmp (path + length - strlen (name), name) == 0;
}

int open (const char* path, int flags, ...)
{
    static int (*next) (const char*, int, ...) = NULL;
    va_list arguments;
    va_start (arguments, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg (arguments, mode_t) : 0;
    va_end (arguments);

    if (isSchedulerStatistics (path))
    {
        errno = ENOENT;
        return -1;
    }

    if (next == NULL)
        next = (int (*) (const char*, int, ...)) dlsym (RTLD_NEXT, "open");

    return next (path, flags, mode);
}
