#pragma once

#include <cstddef>

namespace eng::detail {

// Memory for routine frames and the scheduler's records of them. A run starts routines at
// almost every arrival; their blocks go back to a free list of their size (to the heap never),
// so a routine started where one of its size has ended allocates nothing, and the pool holds
// what the busiest moment needed. Larger blocks than the biggest size kept come from the heap
// each time. The engine's thread only, as every routine is. Under AddressSanitizer a block on
// a free list is poisoned (but for its link): a routine used after it ended is still caught.
void* AllocateRoutineBlock(std::size_t size);
void FreeRoutineBlock(void* block, std::size_t size) noexcept;

// For std::allocate_shared, so that a routine's record and its control block are pooled too.
template <class T> struct RoutineAllocator {
    using value_type = T;
    RoutineAllocator() = default;
    template <class U> RoutineAllocator(const RoutineAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateRoutineBlock(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { FreeRoutineBlock(p, n * sizeof(T)); }
    template <class U> bool operator==(const RoutineAllocator<U>&) const { return true; }
};

} // namespace eng::detail
