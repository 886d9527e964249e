// The language's global allocation routed through the memory hooks, for the
// programs that ask for it (ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS() in
// core/MemoryHooks.h): flightgame, and the test programs that count their
// allocations. The library holding this file is linked into those programs
// only: its operators replace the C++ library's wherever it is linked.
//
// Builds with AddressSanitizer or ThreadSanitizer leave global allocation on
// the sanitizer's own operator new and delete: only those see every block's
// bounds, lifetime and new/delete pairing, and a bin block would hide a use
// after free or an overflow into its neighbour. ZOV_GLOBAL_ALLOCATION_HOOKS=0
// (or 1) on the compiler's command line overrides the choice.
#include <cstddef>
#include <new>

#include "core/MemoryHooks.h"

#ifndef ZOV_GLOBAL_ALLOCATION_HOOKS
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZOV_GLOBAL_ALLOCATION_HOOKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ZOV_GLOBAL_ALLOCATION_HOOKS 0
#endif
#endif
#endif
#ifndef ZOV_GLOBAL_ALLOCATION_HOOKS
#define ZOV_GLOBAL_ALLOCATION_HOOKS 1
#endif

extern "C" const char zovRoutedAllocation = 0;

#if ZOV_GLOBAL_ALLOCATION_HOOKS
// Each names the code it returns to, for the halt's line when a request
// cannot be served; the nothrow forms answer null instead of halting.
void* operator new(std::size_t size)
{
    if (void* p = HookedAllocateFor(__builtin_return_address(0), size ? size : 1, false)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = HookedAllocateFor(__builtin_return_address(0), size ? size : 1, false)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return HookedAllocateFor(__builtin_return_address(0), size ? size : 1, true);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return HookedAllocateFor(__builtin_return_address(0), size ? size : 1, true);
}
void* operator new(std::size_t size, std::align_val_t align)
{
    const std::size_t alignment = static_cast<std::size_t>(align);
    if (void* p = HookedAllocateAlignedFor(__builtin_return_address(0), alignment, size ? size : 1, false)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align)
{
    const std::size_t alignment = static_cast<std::size_t>(align);
    if (void* p = HookedAllocateAlignedFor(__builtin_return_address(0), alignment, size ? size : 1, false)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return HookedAllocateAlignedFor(__builtin_return_address(0), static_cast<std::size_t>(align), size ? size : 1,
                                    true);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return HookedAllocateAlignedFor(__builtin_return_address(0), static_cast<std::size_t>(align), size ? size : 1,
                                    true);
}
void operator delete(void* p) noexcept { HookedDeallocate(p); }
void operator delete[](void* p) noexcept { HookedDeallocate(p); }
void operator delete(void* p, std::size_t) noexcept { HookedDeallocate(p); }
void operator delete[](void* p, std::size_t) noexcept { HookedDeallocate(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { HookedDeallocate(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { HookedDeallocate(p); }
void operator delete(void* p, std::align_val_t) noexcept { HookedDeallocate(p); }
void operator delete[](void* p, std::align_val_t) noexcept { HookedDeallocate(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { HookedDeallocate(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { HookedDeallocate(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { HookedDeallocate(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { HookedDeallocate(p); }
#endif
