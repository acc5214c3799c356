#pragma once

#include <cstddef>

/** Finds an object that a library creates with operator new, by its size.

    While an instance lives on a thread, that thread's allocations of exactly
    the watched size are noted. The operator new of RealtimeCallCounter.cpp
    reports every allocation here, so a binary must link both.
*/
class AllocationWatch
{
public:
    explicit AllocationWatch (size_t watchedSize) noexcept;
    ~AllocationWatch() noexcept;

    AllocationWatch (const AllocationWatch&) = delete;
    AllocationWatch& operator= (const AllocationWatch&) = delete;

    /** Allocations of the watched size so far, and the address of the last one. */
    int matches() const noexcept;
    void* lastMatch() const noexcept;

    /** Called by operator new with every allocation it makes. */
    static void noteAllocation (size_t size, void* address) noexcept;
};
