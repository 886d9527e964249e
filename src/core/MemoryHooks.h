#pragma once
// The six replaceable memory functions every allocation of the program asks
// for first. None is installed until the platform start-up installs the memory
// manager's; callers that find none use the C library's malloc and free. The
// hooks are read atomically, so any thread may allocate through them.
#include <cstddef>
#include <cstdint>

using PFNMemoryInitialize = bool (*)();
using PFNMemoryShutdown = void (*)();
using PFNMemoryAllocate = void* (*)(size_t size);
using PFNMemoryAllocateAligned = void* (*)(size_t alignment, size_t size);
using PFNMemoryReallocate = void* (*)(void* pointer, size_t size);
using PFNMemoryDeallocate = void (*)(void* pointer);

// Allocate, reallocate and deallocate go together: giving one without the
// other two is an assertion. The initialise hook runs first (its allocations
// still reach the C library); when it answers false nothing is installed.
// Answers 1 when installed, 0 when not.
int32_t InstallMemoryFunctions(PFNMemoryInitialize pfnInitialize, PFNMemoryShutdown pfnShutdown,
                               PFNMemoryAllocate pfnAllocate, PFNMemoryAllocateAligned pfnAllocateAligned,
                               PFNMemoryReallocate pfnReallocate, PFNMemoryDeallocate pfnDeallocate);
// Calls the shut-down hook when there is one, then clears all six.
void RemoveMemoryFunctions();
bool AreMemoryFunctionsInstalled();

PFNMemoryAllocate GetAllocateFunction();
PFNMemoryAllocateAligned GetAllocateAlignedFunction();
PFNMemoryReallocate GetReallocateFunction();
PFNMemoryDeallocate GetDeallocateFunction();

// What the program's operator new and delete do: the installed hook, else the
// C library. HookedDeallocate hands even a null pointer on to the hook.
// HookedAllocateAligned falls back to std::aligned_alloc; its blocks are
// freed with HookedDeallocate as well.
void* HookedAllocate(size_t size);
void* HookedAllocateAligned(size_t alignment, size_t size);
void* HookedReallocate(void* pointer, size_t size);
void HookedDeallocate(void* pointer);

// The memory manager's six hooks, installed by the platform start-up:
//   InstallMemoryFunctions(MemoryManagerInitHook, MemoryManagerShutdownHook,
//       MemoryManagerAllocateHook, MemoryManagerAllocateAlignedHook,
//       MemoryManagerReallocateHook, MemoryManagerFreeHook);
bool MemoryManagerInitHook();
void MemoryManagerShutdownHook();
void* MemoryManagerAllocateHook(size_t size);
void* MemoryManagerAllocateAlignedHook(size_t alignment, size_t size);
void* MemoryManagerReallocateHook(void* pointer, size_t size);
void MemoryManagerFreeHook(void* pointer);

// Routing the language's global allocation through the hooks: the program's
// main source expands ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS() once at
// namespace scope; test programs leave it out. Blocks the C library gave
// before the hooks existed may be freed through them (the memory manager
// recognises its own blocks by address), and blocks the manager gave may be
// freed after the hooks are gone (the retired manager takes them back).
//
// Builds with AddressSanitizer or ThreadSanitizer leave global allocation on
// the sanitizer's own operator new and delete: only those see every block's
// bounds, lifetime and new/delete pairing, and a bin block would hide a use
// after free or an overflow into its neighbour. ZOV_GLOBAL_ALLOCATION_HOOKS=0
// (or 1) on the compiler's command line overrides the choice.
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

#if ZOV_GLOBAL_ALLOCATION_HOOKS
#define ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()                                                         \
    void* operator new(std::size_t size)                                                                   \
    {                                                                                                      \
        if (void* p = HookedAllocate(size ? size : 1)) return p;                                           \
        throw std::bad_alloc();                                                                            \
    }                                                                                                      \
    void* operator new[](std::size_t size) { return ::operator new(size); }                                \
    void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return HookedAllocate(size ? size : 1); } \
    void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return HookedAllocate(size ? size : 1); } \
    void* operator new(std::size_t size, std::align_val_t align)                                           \
    {                                                                                                      \
        if (void* p = HookedAllocateAligned(static_cast<std::size_t>(align), size ? size : 1)) return p;   \
        throw std::bad_alloc();                                                                            \
    }                                                                                                      \
    void* operator new[](std::size_t size, std::align_val_t align) { return ::operator new(size, align); } \
    void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept           \
    {                                                                                                      \
        return HookedAllocateAligned(static_cast<std::size_t>(align), size ? size : 1);                    \
    }                                                                                                      \
    void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept         \
    {                                                                                                      \
        return HookedAllocateAligned(static_cast<std::size_t>(align), size ? size : 1);                    \
    }                                                                                                      \
    void operator delete(void* p) noexcept { HookedDeallocate(p); }                                        \
    void operator delete[](void* p) noexcept { HookedDeallocate(p); }                                      \
    void operator delete(void* p, std::size_t) noexcept { HookedDeallocate(p); }                           \
    void operator delete[](void* p, std::size_t) noexcept { HookedDeallocate(p); }                         \
    void operator delete(void* p, const std::nothrow_t&) noexcept { HookedDeallocate(p); }                 \
    void operator delete[](void* p, const std::nothrow_t&) noexcept { HookedDeallocate(p); }               \
    void operator delete(void* p, std::align_val_t) noexcept { HookedDeallocate(p); }                      \
    void operator delete[](void* p, std::align_val_t) noexcept { HookedDeallocate(p); }                    \
    void operator delete(void* p, std::size_t, std::align_val_t) noexcept { HookedDeallocate(p); }         \
    void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { HookedDeallocate(p); }       \
    void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { HookedDeallocate(p); } \
    void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { HookedDeallocate(p); }
#else
#define ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()
#endif
