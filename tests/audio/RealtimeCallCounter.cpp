/*
 * Counts, per thread, every heap call and every call that can block, by replacing malloc and its
 * relatives, global operator new and delete, and the pthread lock, condition, semaphore, sleep and
 * yield functions with versions that tally and then pass the call on. Allocation goes straight to
 * glibc's __libc_ functions; the other calls find the next definition through dlsym(RTLD_NEXT),
 * cached in an atomic. A RealtimeCallCounter zeroes its thread's tallies and switches counting on
 * while it lives, so it measures only what that thread calls during its life. Throwing operator
 * new also reports each allocation to AllocationWatch.
 */
#include "RealtimeCallCounter.h"

#include "AllocationWatch.h"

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

// glibc's allocator entry points, declared so the replacements below reach the real allocator
// directly, with no lookup and without calling themselves again.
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
// One tally per kind of call. Each thread has its own, so another thread's calls never show in a
// counter's results.
thread_local int64_t heapCallsOnThisThread = 0;
thread_local int64_t uncontendedLocksOnThisThread = 0;
thread_local int64_t waitsOnThisThread = 0;
thread_local int64_t sleepsOnThisThread = 0;
thread_local int64_t yieldsOnThisThread = 0;

// Counts only while a RealtimeCallCounter is alive on this thread. Otherwise the replacements pass
// calls through untouched.
void count (int64_t& calls) noexcept
{
    if (countingOnThisThread)
        ++calls;
}

void noteHeapCall() noexcept
{
    count (heapCallsOnThisThread);
}

/** The C library's own definition of a function replaced here, looked up once.
    A plain atomic rather than a function-local static: a static's guard could
    itself take a lock and re-enter the replacement. */
template <typename Function> Function nextDefinition (std::atomic<Function>& cache, const char* name) noexcept
{
    // Two threads may both find the cache empty and both look the function up. Each stores the
    // same address, so either store gives the same result.
    auto function = cache.load (std::memory_order_acquire);

    if (function == nullptr)
    {
        // RTLD_NEXT skips this object's own definition and returns the next one in symbol search
        // order.
        function = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
        cache.store (function, std::memory_order_release);
    }

    return function;
}

void* allocateOrThrow (size_t size)
{
    // Counted before allocating, so a request that fails and throws is still counted.
    noteHeapCall();

    // A zero-byte request becomes one byte, so operator new returns a non-null pointer. The watch
    // still sees the requested size, 0.
    if (auto* memory = __libc_malloc (size == 0 ? 1 : size))
    {
        AllocationWatch::noteAllocation (size, memory);
        return memory;
    }

    // The throwing forms of operator new report failure by std::bad_alloc, never by returning
    // null.
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (size_t size, std::align_val_t alignment)
{
    noteHeapCall();

    // __libc_memalign takes the alignment first; std::align_val_t converts to its numeric value.
    if (auto* memory = __libc_memalign ((size_t) alignment, size == 0 ? 1 : size))
    {
        AllocationWatch::noteAllocation (size, memory);
        return memory;
    }

    throw std::bad_alloc();
}

// Freeing no memory is no heap call: the C library returns at once. Buffers of the framework that
// refer to memory of the host's free their empty heap block so every block.
void release (void* memory) noexcept
{
    if (memory == nullptr)
        return;

    noteHeapCall();
    __libc_free (memory);
}
} // namespace

RealtimeCallCounter::RealtimeCallCounter() noexcept
{
    // Zeroes every tally before switching counting on. A second counter made on the same thread
    // resets these shared tallies, and its destructor stops counting for both counters.
    heapCallsOnThisThread = 0;
    uncontendedLocksOnThisThread = 0;
    waitsOnThisThread = 0;
    sleepsOnThisThread = 0;
    yieldsOnThisThread = 0;
    countingOnThisThread = true;
}

RealtimeCallCounter::~RealtimeCallCounter() noexcept
{
    // Only stops counting; the tallies keep their values until the next counter on this thread
    // resets them.
    countingOnThisThread = false;
}

int64_t RealtimeCallCounter::heapCalls() const noexcept
{
    return heapCallsOnThisThread;
}

int64_t RealtimeCallCounter::blockingCalls() const noexcept
{
    // Uncontended locks count as blocking calls too. For example, 3 uncontended locks and 1 wait
    // give 4.
    return uncontendedLocks() + waits() + sleeps() + yields();
}

int64_t RealtimeCallCounter::uncontendedLocks() const noexcept
{
    return uncontendedLocksOnThisThread;
}

int64_t RealtimeCallCounter::waits() const noexcept
{
    return waitsOnThisThread;
}

int64_t RealtimeCallCounter::sleeps() const noexcept
{
    return sleepsOnThisThread;
}

int64_t RealtimeCallCounter::yields() const noexcept
{
    return yieldsOnThisThread;
}

//==============================================================================
extern "C"
{
    // The executable's definitions come first in symbol lookup, so modules loaded later also reach
    // these replacements.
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

    // Served by memalign, which takes the same alignment and size arguments.
    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteHeapCall();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteHeapCall();

        // Reports failure through its return value and leaves *result unwritten.
        if (auto* memory = __libc_memalign (alignment, size))
        {
            *result = memory;
            return 0;
        }

        return ENOMEM;
    }

    // Goes through release, so freeing null is not counted, just as with operator delete.
    void free (void* memory)
    {
        release (memory);
    }
}

// Only the throwing forms report allocations to AllocationWatch; the nothrow forms below only
// count the call.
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

// Returns null on failure instead of throwing; a size of zero becomes one byte, as in the throwing
// forms.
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

// Every form of delete ignores its size and alignment arguments and frees through release, because
// __libc_free frees blocks from both malloc and memalign.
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
// A call counted as one of its kind, then passed on to the C library.
#define LEVRIN_COUNT_CALL(calls, returnType, name, parameters, arguments)                                    \
    extern "C" returnType name parameters                                                                    \
    {                                                                                                        \
        static std::atomic<returnType (*) parameters> definition{ nullptr };                                 \
        count (calls);                                                                                       \
        return nextDefinition (definition, #name) arguments;                                                 \
    }

// A lock on a counted thread is tried first, to tell a lock taken at once from
// one that had to wait for another thread. The try does not change the result.
#define LEVRIN_COUNT_LOCK(name, tryName, lockType, parameters, arguments)                                    \
    extern "C" int name parameters                                                                           \
    {                                                                                                        \
        static std::atomic<int (*) parameters> definition{ nullptr };                                        \
        static std::atomic<int (*) (lockType*)> tryDefinition{ nullptr };                                    \
        /* Looked up on every thread, so that the lookup is never counted. */                                \
        const auto tryLock = nextDefinition (tryDefinition, #tryName);                                       \
                                                                                                             \
        if (countingOnThisThread)                                                                            \
        {                                                                                                    \
            const auto tried = tryLock (lock);                                                               \
                                                                                                             \
            if (tried != EBUSY)                                                                              \
            {                                                                                                \
                ++uncontendedLocksOnThisThread;                                                              \
                return tried;                                                                                \
            }                                                                                                \
                                                                                                             \
            ++waitsOnThisThread;                                                                             \
        }                                                                                                    \
                                                                                                             \
        return nextDefinition (definition, #name) arguments;                                                 \
    }

// On counted threads, each lock entry first calls the matching try function. Any result but EBUSY
// is returned as is and counts as one uncontended lock; EBUSY counts one wait and falls through to
// the real call. For example, a mutex held by another thread makes pthread_mutex_trylock return
// EBUSY, adding one wait before pthread_mutex_lock blocks, while a free mutex is taken by the try
// alone. The timed and clock mutex locks share pthread_mutex_trylock. Condition waits, semaphore
// waits, sleeps and sched_yield are counted by kind, with no try.
LEVRIN_COUNT_LOCK (pthread_mutex_lock, pthread_mutex_trylock, pthread_mutex_t, (pthread_mutex_t * lock),
                   (lock))
LEVRIN_COUNT_LOCK (pthread_mutex_timedlock, pthread_mutex_trylock, pthread_mutex_t,
                   (pthread_mutex_t * lock, const timespec* until), (lock, until))
LEVRIN_COUNT_LOCK (pthread_mutex_clocklock, pthread_mutex_trylock, pthread_mutex_t,
                   (pthread_mutex_t * lock, clockid_t clock, const timespec* until), (lock, clock, until))
LEVRIN_COUNT_LOCK (pthread_rwlock_rdlock, pthread_rwlock_tryrdlock, pthread_rwlock_t,
                   (pthread_rwlock_t * lock), (lock))
LEVRIN_COUNT_LOCK (pthread_rwlock_wrlock, pthread_rwlock_trywrlock, pthread_rwlock_t,
                   (pthread_rwlock_t * lock), (lock))
LEVRIN_COUNT_CALL (waitsOnThisThread, int, pthread_cond_wait,
                   (pthread_cond_t * condition, pthread_mutex_t* mutex), (condition, mutex))
LEVRIN_COUNT_CALL (waitsOnThisThread, int, pthread_cond_timedwait,
                   (pthread_cond_t * condition, pthread_mutex_t* mutex, const timespec* until),
                   (condition, mutex, until))
LEVRIN_COUNT_CALL (waitsOnThisThread, int, pthread_cond_clockwait,
                   (pthread_cond_t * condition, pthread_mutex_t* mutex, clockid_t clock,
                    const timespec* until),
                   (condition, mutex, clock, until))
LEVRIN_COUNT_CALL (waitsOnThisThread, int, sem_wait, (sem_t * semaphore), (semaphore))
LEVRIN_COUNT_CALL (waitsOnThisThread, int, sem_timedwait, (sem_t * semaphore, const timespec* until),
                   (semaphore, until))
LEVRIN_COUNT_CALL (waitsOnThisThread, int, sem_clockwait,
                   (sem_t * semaphore, clockid_t clock, const timespec* until), (semaphore, clock, until))
LEVRIN_COUNT_CALL (sleepsOnThisThread, int, nanosleep, (const timespec* duration, timespec* remaining),
                   (duration, remaining))
LEVRIN_COUNT_CALL (sleepsOnThisThread, int, clock_nanosleep,
                   (clockid_t clock, int flags, const timespec* duration, timespec* remaining),
                   (clock, flags, duration, remaining))
LEVRIN_COUNT_CALL (sleepsOnThisThread, int, usleep, (useconds_t microseconds), (microseconds))
LEVRIN_COUNT_CALL (yieldsOnThisThread, int, sched_yield, (), ())
