#include "support/AllocationCounter.h"

#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <new>

// Kept in its own file so that the replaced operators are never inlined into the benchmarks.
namespace {
long g_allocations = 0;

// The caught stack lives in fixed storage: catching must not allocate, or it would count.
constexpr int kDepth = 32;
void* g_stack[kDepth];
int g_caught = 0;     // frames in g_stack
bool g_armed = false; // the next allocation is caught
} // namespace

long AllocationCount() {
    return g_allocations;
}

void CatchNextAllocation() {
    // The first backtrace loads the unwinder, which allocates: done here, outside any count.
    static const int primed = backtrace(g_stack, 1);
    (void)primed;
    g_caught = 0;
    g_armed = true;
}

bool PrintCaughtAllocation(const char* label) {
    g_armed = false;
    if (g_caught == 0) return false;
    std::fprintf(stderr, "first allocation of %s:\n", label);
    std::fflush(stderr);
    backtrace_symbols_fd(g_stack, g_caught, 2);
    return true;
}

void* operator new(std::size_t size) {
    ++g_allocations;
    if (g_armed) {
        g_armed = false;
        g_caught = backtrace(g_stack, kDepth);
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
