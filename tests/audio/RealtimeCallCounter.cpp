#include "RealtimeCallCounter.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <new>

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{
// Initial-exec thread-locals of the executable itself: reading them never allocates.
thread_local bool countingOnThisThread = false;
thread_local int64_t heapCallsOnThisThread = 0;
thread_local int64_t blockingCallsOnThisThread = 0;

void noteHeapCall() noexcept
{
    if (countingOnThisThread)
        ++heapCallsOnThisThread;
}

void noteBlockingCall() noexcept
{
    if (countingOnThisThread)
        ++blockingCallsOnThisThread;
}

/** The C library's own definition of a function replaced here, looked up once.
    A plain atomic rather than a function-local static: a static's guard could
    itself take a lock and re-enter the replacement. */
template <typename Function> Function nextDefinition (std::atomic<Function>& cache, const char* name) noexcept
{
    auto function = cache.load (std::memory_order_acquire);

    if (function == nullptr)
    {
        function = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
        cache.store (function, std::memory_order_release);
    }

    return function;
}

void* allocateOrThrow (size_t size)
{
    noteHeapCall();

    if (auto* memory = __libc_malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (size_t size, std::align_val_t alignment)
{
    noteHeapCall();

    if (auto* memory = __libc_memalign ((size_t) alignment, size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}

void release (void* memory) noexcept
{
    noteHeapCall();
    __libc_free (memory);
}
} // namespace

RealtimeCallCounter::RealtimeCallCounter() noexcept
{
    heapCallsOnThisThread = 0;
    blockingCallsOnThisThread = 0;
    countingOnThisThread = true;
}

RealtimeCallCounter::~RealtimeCallCounter() noexcept
{
    countingOnThisThread = false;
}

int64_t RealtimeCallCounter::heapCalls() const noexcept
{
    return heapCallsOnThisThread;
}

int64_t RealtimeCallCounter::blockingCalls() const noexcept
{
    return blockingCallsOnThisThread;
}

//==============================================================================
extern "C"
{
    void* malloc (size_t size)
    {
        noteHeapCall();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteHeapCall();
        return __libc_calloc (count, size);
    }

    void* realloc (void* memory, size_t size)
    {
        noteHeapCall();
        return __libc_realloc (memory, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        noteHeapCall();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteHeapCall();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteHeapCall();

        if (auto* memory = __libc_memalign (alignment, size))
        {
            *result = memory;
            return 0;
        }

        return ENOMEM;
    }

    void free (void* memory)
    {
        noteHeapCall();
        __libc_free (memory);
    }
}

void* operator new (size_t size)
{
    return allocateOrThrow (size);
}
void* operator new[] (size_t size)
{
    return allocateOrThrow (size);
}
void* operator new (size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow (size, alignment);
}
void* operator new[] (size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow (size, alignment);
}

void* operator new (size_t size, const std::nothrow_t&) noexcept
{
    noteHeapCall();
    return __libc_malloc (size == 0 ? 1 : size);
}

void* operator new[] (size_t size, const std::nothrow_t&) noexcept
{
    noteHeapCall();
    return __libc_malloc (size == 0 ? 1 : size);
}

void operator delete (void* memory) noexcept
{
    release (memory);
}
void operator delete[] (void* memory) noexcept
{
    release (memory);
}
void operator delete (void* memory, size_t) noexcept
{
    release (memory);
}
void operator delete[] (void* memory, size_t) noexcept
{
    release (memory);
}
void operator delete (void* memory, std::align_val_t) noexcept
{
    release (memory);
}
void operator delete[] (void* memory, std::align_val_t) noexcept
{
    release (memory);
}
void operator delete (void* memory, size_t, std::align_val_t) noexcept
{
    release (memory);
}
void operator delete[] (void* memory, size_t, std::align_val_t) noexcept
{
    release (memory);
}

//==============================================================================
#define LEVRIN_COUNT_BLOCKING_CALL(returnType, name, parameters, arguments)                                  \
    extern "C" returnType name parameters                                                                    \
    {                                                                                                        \
        static std::atomic<returnType (*) parameters> definition{ nullptr };                                 \
        noteBlockingCall();                                                                                  \
        return nextDefinition (definition, #name) arguments;                                                 \
    }

LEVRIN_COUNT_BLOCKING_CALL (int, pthread_mutex_lock, (pthread_mutex_t * mutex), (mutex))
LEVRIN_COUNT_BLOCKING_CALL (int, pthread_mutex_timedlock, (pthread_mutex_t * mutex, const timespec* until),
                            (mutex, until))
LEVRIN_COUNT_BLOCKING_CALL (int, pthread_rwlock_rdlock, (pthread_rwlock_t * lock), (lock))
LEVRIN_COUNT_BLOCKING_CALL (int, pthread_rwlock_wrlock, (pthread_rwlock_t * lock), (lock))
LEVRIN_COUNT_BLOCKING_CALL (int, pthread_cond_wait, (pthread_cond_t * condition, pthread_mutex_t* mutex),
                            (condition, mutex))
LEVRIN_COUNT_BLOCKING_CALL (int, pthread_cond_timedwait,
                            (pthread_cond_t * condition, pthread_mutex_t* mutex, const timespec* until),
                            (condition, mutex, until))
LEVRIN_COUNT_BLOCKING_CALL (int, sem_wait, (sem_t * semaphore), (semaphore))
LEVRIN_COUNT_BLOCKING_CALL (int, sem_timedwait, (sem_t * semaphore, const timespec* until),
                            (semaphore, until))
LEVRIN_COUNT_BLOCKING_CALL (int, nanosleep, (const timespec* duration, timespec* remaining),
                            (duration, remaining))
LEVRIN_COUNT_BLOCKING_CALL (int, usleep, (useconds_t microseconds), (microseconds))
LEVRIN_COUNT_BLOCKING_CALL (int, sched_yield, (), ())
