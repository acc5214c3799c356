/*
 * Counts, per thread, the allocations of one watched size. The constructor resets the thread's
 * count and last address and then arms the watch. Operator new reports each allocation through
 * noteAllocation, and the destructor disarms the watch, so only allocations made on the
 * constructing thread during the instance's life count.
 */
#include "AllocationWatch.h"

namespace
{
// Initial-exec thread-locals: operator new reads them without allocating.
thread_local size_t watchedSizeOnThisThread = 0;
thread_local int matchesOnThisThread = 0;
thread_local void* lastMatchOnThisThread = nullptr;
} // namespace

AllocationWatch::AllocationWatch (size_t watchedSize) noexcept
{
    matchesOnThisThread = 0;
    lastMatchOnThisThread = nullptr;
    watchedSizeOnThisThread = watchedSize;
}

AllocationWatch::~AllocationWatch() noexcept
{
    watchedSizeOnThisThread = 0;
}

int AllocationWatch::matches() const noexcept
{
    return matchesOnThisThread;
}

void* AllocationWatch::lastMatch() const noexcept
{
    return lastMatchOnThisThread;
}

void AllocationWatch::noteAllocation (size_t size, void* address) noexcept
{
    // A watched size of zero means no watch is armed on this thread.
    if (watchedSizeOnThisThread == 0 || size != watchedSizeOnThisThread)
        return;

    ++matchesOnThisThread;
    lastMatchOnThisThread = address;
}
