#pragma once

#include <cstdint>

/** Counts the heap calls and the blocking calls that the calling thread makes
    while an instance lives on it.

    A binary linking RealtimeCallCounter.cpp replaces, for every thread, the
    global operator new and delete, the malloc family, and the calls that can
    put a thread to sleep: mutex, read-write lock, condition and semaphore
    waits, sleeps and yields. Threads without a live counter pass straight
    through to the C library. For the replacements to see the calls of a
    library loaded with dlopen, the binary must export its symbols.
*/
class RealtimeCallCounter
{
public:
    RealtimeCallCounter() noexcept;
    ~RealtimeCallCounter() noexcept;

    RealtimeCallCounter (const RealtimeCallCounter&) = delete;
    RealtimeCallCounter& operator= (const RealtimeCallCounter&) = delete;

    /** Allocations, reallocations and frees of memory so far. */
    int64_t heapCalls() const noexcept;

    /** Lock, wait, sleep and yield calls so far: the sum of the four below. */
    int64_t blockingCalls() const noexcept;

    /** Mutex and read-write locks taken at once, because nobody held them. */
    int64_t uncontendedLocks() const noexcept;

    /** Condition and semaphore waits, and locks that another thread held. */
    int64_t waits() const noexcept;

    int64_t sleeps() const noexcept;
    int64_t yields() const noexcept;
};
