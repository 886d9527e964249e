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
// freed with HookedDeallocate as well. A request the memory manager cannot
// serve stops the program, naming the code that called.
void* HookedAllocate(size_t size);
void* HookedAllocateAligned(size_t alignment, size_t size);
void* HookedReallocate(void* pointer, size_t size);
void HookedDeallocate(void* pointer);

// For callers with a way on without the block (the nothrow operators new, a
// buffer whose caller reports the want): a request the memory manager cannot
// serve answers null instead of stopping the program.
void* HookedTryAllocate(size_t size);
void* HookedTryAllocateAligned(size_t alignment, size_t size);

// The same entries for code that names its own caller (a return address): the
// global operators new pass the address they return to.
void* HookedAllocateFor(const void* caller, size_t size, bool mayFail);
void* HookedAllocateAlignedFor(const void* caller, size_t alignment, size_t size, bool mayFail);

// The request on its way through the hooks on this thread, for the memory
// manager: the code that asked (null when the request did not come through
// the hooks), and whether it takes a null answer rather than a halt.
struct SAllocationRequest {
    const void* caller = nullptr;
    bool mayFail = false;
};
const SAllocationRequest& CurrentAllocationRequest();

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
// namespace scope, and the build links the program with the
// zov_routed_allocation library (src/RoutedAllocation.cpp), which holds the
// global operators; a program without them keeps the C++ library's own. The
// expansion names the library's mark, so a program that asks without the
// library fails to link rather than run unrouted. Blocks the C library gave before the hooks existed may be
// freed through them (the memory manager recognises its own blocks by
// address), and blocks the manager gave may be freed after the hooks are
// gone (the retired manager takes them back).
//
// Which builds route is settled where the operators are compiled, not in the
// source that asks for them: the tests' own code is compiled without the
// sanitizers in every tree (src/RoutedAllocation.cpp says which builds
// leave global allocation to the sanitizer).
#define ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()                                                  \
    extern "C" const char zovRoutedAllocation;                                                      \
    [[gnu::used]] static const char* const zovRoutedAllocationLink = &zovRoutedAllocation;
