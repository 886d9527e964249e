#include "core/MemoryHooks.h"

#include <atomic>
#include <cstdlib>

#include "core/Log.h"
#include "core/MemoryManager.h"

namespace {
std::atomic<PFNMemoryInitialize> g_pfnInitialize{nullptr};
std::atomic<PFNMemoryShutdown> g_pfnShutdown{nullptr};
std::atomic<PFNMemoryAllocate> g_pfnAllocate{nullptr};
std::atomic<PFNMemoryAllocateAligned> g_pfnAllocateAligned{nullptr};
std::atomic<PFNMemoryReallocate> g_pfnReallocate{nullptr};
std::atomic<PFNMemoryDeallocate> g_pfnDeallocate{nullptr};
std::atomic<uint8_t> g_installed{0};

// The assertion lines are those the console build reported, so a log from
// either build reads the same.
constexpr const char* kHookAdminFile = "ZOVMemAdmin";

void* LibrarySourceAllocateAligned(size_t alignment, size_t size)
{
    return GetCLibraryMemorySource().allocateAligned(alignment, size);
}
}  // namespace

int32_t InstallMemoryFunctions(PFNMemoryInitialize pfnInitialize, PFNMemoryShutdown pfnShutdown,
                               PFNMemoryAllocate pfnAllocate, PFNMemoryAllocateAligned pfnAllocateAligned,
                               PFNMemoryReallocate pfnReallocate, PFNMemoryDeallocate pfnDeallocate)
{
    if (pfnAllocate && !(nullptr != pfnReallocate && nullptr != pfnDeallocate))
        ReportAssertion("NULL != pfnReallocate && NULL != pfnDeallocate", kHookAdminFile, 111);
    if (pfnReallocate && !(nullptr != pfnAllocate && nullptr != pfnDeallocate))
        ReportAssertion("NULL != pfnAllocate && NULL != pfnDeallocate", kHookAdminFile, 113);
    if (pfnDeallocate && !(nullptr != pfnAllocate && nullptr != pfnReallocate))
        ReportAssertion("NULL != pfnAllocate && NULL != pfnReallocate", kHookAdminFile, 115);

    // Before anything is stored, so what the initialiser allocates comes from
    // the C library.
    if (pfnInitialize && !pfnInitialize()) return 0;

    g_pfnInitialize.store(pfnInitialize, std::memory_order_release);
    g_pfnShutdown.store(pfnShutdown, std::memory_order_release);
    g_pfnAllocate.store(pfnAllocate, std::memory_order_release);
    g_pfnAllocateAligned.store(pfnAllocateAligned, std::memory_order_release);
    g_pfnReallocate.store(pfnReallocate, std::memory_order_release);
    g_pfnDeallocate.store(pfnDeallocate, std::memory_order_release);
    g_installed.store(1, std::memory_order_release);
    return 1;
}

void RemoveMemoryFunctions()
{
    // The hooks stay in place while the shut-down hook runs: what it frees
    // goes back to whoever gave it.
    if (PFNMemoryShutdown pfnShutdown = g_pfnShutdown.load(std::memory_order_acquire)) pfnShutdown();
    g_installed.store(0, std::memory_order_release);
    g_pfnInitialize.store(nullptr, std::memory_order_release);
    g_pfnShutdown.store(nullptr, std::memory_order_release);
    g_pfnAllocate.store(nullptr, std::memory_order_release);
    g_pfnAllocateAligned.store(nullptr, std::memory_order_release);
    g_pfnReallocate.store(nullptr, std::memory_order_release);
    g_pfnDeallocate.store(nullptr, std::memory_order_release);
}

bool AreMemoryFunctionsInstalled() { return g_installed.load(std::memory_order_acquire) != 0; }

PFNMemoryAllocate GetAllocateFunction() { return g_pfnAllocate.load(std::memory_order_acquire); }
PFNMemoryAllocateAligned GetAllocateAlignedFunction() { return g_pfnAllocateAligned.load(std::memory_order_acquire); }
PFNMemoryReallocate GetReallocateFunction() { return g_pfnReallocate.load(std::memory_order_acquire); }
PFNMemoryDeallocate GetDeallocateFunction() { return g_pfnDeallocate.load(std::memory_order_acquire); }

namespace {
// Noted for the length of one hook call and put back after it: an allocation
// the hook itself makes does not leave its own note behind.
constinit thread_local SAllocationRequest t_request{};

class CRequestNote {
public:
    CRequestNote(const void* caller, bool mayFail) : m_outer(t_request) { t_request = {caller, mayFail}; }
    ~CRequestNote() { t_request = m_outer; }
    CRequestNote(const CRequestNote&) = delete;
    CRequestNote& operator=(const CRequestNote&) = delete;

private:
    const SAllocationRequest m_outer;
};
}  // namespace

const SAllocationRequest& CurrentAllocationRequest() { return t_request; }

void* HookedAllocateFor(const void* caller, size_t size, bool mayFail)
{
    PFNMemoryAllocate pfnAllocate = GetAllocateFunction();
    if (!pfnAllocate) return std::malloc(size);
    const CRequestNote note(caller, mayFail);
    return pfnAllocate(size);
}

void* HookedAllocateAlignedFor(const void* caller, size_t alignment, size_t size, bool mayFail)
{
    PFNMemoryAllocateAligned pfnAllocateAligned = GetAllocateAlignedFunction();
    if (!pfnAllocateAligned) return LibrarySourceAllocateAligned(alignment, size);
    const CRequestNote note(caller, mayFail);
    return pfnAllocateAligned(alignment, size);
}

// Never inlined: the return address is then the caller's own code.
[[gnu::noinline]] void* HookedAllocate(size_t size)
{
    return HookedAllocateFor(__builtin_return_address(0), size, false);
}

[[gnu::noinline]] void* HookedAllocateAligned(size_t alignment, size_t size)
{
    return HookedAllocateAlignedFor(__builtin_return_address(0), alignment, size, false);
}

[[gnu::noinline]] void* HookedTryAllocate(size_t size)
{
    return HookedAllocateFor(__builtin_return_address(0), size, true);
}

[[gnu::noinline]] void* HookedTryAllocateAligned(size_t alignment, size_t size)
{
    return HookedAllocateAlignedFor(__builtin_return_address(0), alignment, size, true);
}

// Without hooks, a block may still be a retired memory manager's (handed out
// before the shut-down removed the hooks): it goes back there, never to the
// C library.
[[gnu::noinline]] void* HookedReallocate(void* pointer, size_t size)
{
    if (PFNMemoryReallocate pfnReallocate = GetReallocateFunction()) {
        const CRequestNote note(__builtin_return_address(0), false);
        return pfnReallocate(pointer, size);
    }
    void* moved;
    if (pointer && ReallocateFromRetiredManager(pointer, size, moved)) return moved;
    return std::realloc(pointer, size);
}

void HookedDeallocate(void* pointer)
{
    if (PFNMemoryDeallocate pfnDeallocate = GetDeallocateFunction()) {
        pfnDeallocate(pointer);
        return;
    }
    if (pointer && FreeToRetiredManager(pointer)) return;
    std::free(pointer);
}

// ----- the memory manager's hooks -------------------------------------------

bool MemoryManagerInitHook() { return CreateMemoryManager(); }

void MemoryManagerShutdownHook() { DestroyMemoryManager(); }

void* MemoryManagerAllocateHook(size_t size)
{
    if (CMemoryManager* manager = GetMemoryManager()) return manager->Allocate(size);
    return std::malloc(size);
}

void* MemoryManagerAllocateAlignedHook(size_t alignment, size_t size)
{
    // Alignments beyond the header's distance byte stay the C library's; the
    // manager hands such a block back there when it is freed.
    if (CMemoryManager* manager = GetMemoryManager(); manager && alignment <= CMemoryManager::kLargestAlignment)
        return manager->AllocateAligned(alignment, size);
    return LibrarySourceAllocateAligned(alignment, size);
}

void* MemoryManagerReallocateHook(void* pointer, size_t size)
{
    if (CMemoryManager* manager = GetMemoryManager()) return manager->Reallocate(pointer, size);
    void* moved;
    if (pointer && ReallocateFromRetiredManager(pointer, size, moved)) return moved;
    return std::realloc(pointer, size);
}

void MemoryManagerFreeHook(void* pointer)
{
    if (CMemoryManager* manager = GetMemoryManager()) {
        manager->Free(pointer);
        return;
    }
    if (pointer && FreeToRetiredManager(pointer)) return;
    std::free(pointer);
}
