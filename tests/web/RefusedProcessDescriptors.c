/* Preloaded into a test run, this library makes the process behave as on a system that refuses
   process descriptors, as LEVRIN_REFUSED_PIDFD says:
     ENOSYS  pidfd_open and pidfd_send_signal unknown (kernels before 5.3)
     EPERM   both refused (a seccomp profile)
     waitid  descriptors given, but waitid does not know their id type (kernel 5.3) */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>

static const char* refusal (void)
{
    const char* how = getenv ("LEVRIN_REFUSED_PIDFD");
    return how != NULL ? how : "";
}

/* The error a refused process descriptor call fails with, or 0 when it may go ahead. */
static int refusedWith (void)
{
    if (strcmp (refusal(), "ENOSYS") == 0)
        return ENOSYS;

    return strcmp (refusal(), "EPERM") == 0 ? EPERM : 0;
}

long syscall (long number, ...)
{
    static long (*next) (long, ...) = NULL;
    va_list arguments;
    long a[6];

    va_start (arguments, number);
    for (int i = 0; i < 6; ++i)
        a[i] = va_arg (arguments, long);
    va_end (arguments);

    if ((number == SYS_pidfd_open || number == SYS_pidfd_send_signal) && refusedWith() != 0)
    {
        errno = refusedWith();
        return -1;
    }

    if (next == NULL)
        next = (long (*) (long, ...)) dlsym (RTLD_NEXT, "syscall");

    return next (number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

int waitid (idtype_t idType, id_t id, siginfo_t* info, int options)
{
    static int (*next) (idtype_t, id_t, siginfo_t*, int) = NULL;
    const idtype_t processDescriptor = (idtype_t) 3;

    if (idType == processDescriptor && strcmp (refusal(), "waitid") == 0)
    {
        errno = EINVAL;
        return -1;
    }

    if (next == NULL)
        next = (int (*) (idtype_t, id_t, siginfo_t*, int)) dlsym (RTLD_NEXT, "waitid");

    return next (idType, id, info, options);
}

/* The C library's own wrappers (2.36 and later) are refused alike, so that code calling them
   meets the same system. */
int pidfd_open (pid_t pid, unsigned int flags)
{
    return (int) syscall (SYS_pidfd_open, pid, flags);
}

int pidfd_send_signal (int descriptor, int signal, siginfo_t* info, unsigned int flags)
{
    return (int) syscall (SYS_pidfd_send_signal, descriptor, signal, info, flags);
}
