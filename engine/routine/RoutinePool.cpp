#include "engine/routine/RoutinePool.h"

#include <array>
#include <new>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h> // no-ops unless built with AddressSanitizer
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace eng::detail {
namespace {
constexpr std::size_t kGrain = 64;
constexpr std::size_t kSizes = 32; // blocks up to 2 KiB are kept

struct FreeBlock {
    FreeBlock* next;
};
// Trivially destroyed, so a routine that ends during the program's exit still finds its list.
constinit std::array<FreeBlock*, kSizes> g_free{};

std::size_t SizeIndex(std::size_t size) {
    return size == 0 ? 0 : (size - 1) / kGrain;
}
} // namespace

void* AllocateRoutineBlock(std::size_t size) {
    const std::size_t index = SizeIndex(size);
    if (index >= kSizes) return ::operator new(size);
    FreeBlock* block = g_free[index];
    if (!block) return ::operator new((index + 1) * kGrain);
    ASAN_UNPOISON_MEMORY_REGION(block, (index + 1) * kGrain);
    g_free[index] = block->next;
    return block;
}

void FreeRoutineBlock(void* memory, std::size_t size) noexcept {
    const std::size_t index = SizeIndex(size);
    if (index >= kSizes) {
        ::operator delete(memory);
        return;
    }
    auto* block = static_cast<FreeBlock*>(memory);
    block->next = g_free[index];
    g_free[index] = block;
    // All but the link: LeakSanitizer does not follow pointers kept in poisoned memory.
    ASAN_POISON_MEMORY_REGION(block + 1, (index + 1) * kGrain - sizeof(FreeBlock));
}

} // namespace eng::detail
