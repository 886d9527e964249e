// The program's one memory manager: made by the memory hooks' initialiser,
// retired (never deleted) at the end, so blocks freed after it still find it.
#include "core/MemoryManager.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<CMemoryManager*> g_memoryManager{nullptr};

std::atomic<CMemoryManager*> g_retiredManagers{nullptr};
}  // namespace

CMemoryManager* GetMemoryManager() { return g_memoryManager.load(std::memory_order_acquire); }

bool CreateMemoryManager()
{
    if (GetMemoryManager()) return true;
    auto* manager = new CMemoryManager();
    if (!manager->IsInitialized()) {
        delete manager;
        return false;
    }
    g_memoryManager.store(manager, std::memory_order_release);
    return true;
}

void DestroyMemoryManager()
{
    CMemoryManager* manager = g_memoryManager.load(std::memory_order_acquire);
    if (!manager) return;
    // Blocks of the program may still be out (static objects, threads that
    // end after the shut-down): the manager keeps its regions and its record
    // of heap blocks, and takes them back when they come. It joins the
    // retired ones before it stops being the program's, so a block another
    // thread frees meanwhile finds it as one or the other, never neither
    // (the C library would be handed a block it never gave).
    manager->UninstallBins();
    manager->m_retired = true;
    CMemoryManager* head = g_retiredManagers.load(std::memory_order_acquire);
    do {
        manager->m_nextRetired = head;
    } while (!g_retiredManagers.compare_exchange_weak(head, manager, std::memory_order_acq_rel));
    g_memoryManager.store(nullptr, std::memory_order_release);
}

bool FreeToRetiredManager(void* pointer)
{
    for (CMemoryManager* manager = g_retiredManagers.load(std::memory_order_acquire); manager;
         manager = manager->m_nextRetired) {
        if (pointer == CMemoryManager::GetEmptyBlock() || manager->OwnsBlock(pointer)) {
            manager->Free(pointer);
            return true;
        }
    }
    return false;
}

bool ReallocateFromRetiredManager(void* pointer, size_t size, void*& moved)
{
    for (CMemoryManager* manager = g_retiredManagers.load(std::memory_order_acquire); manager;
         manager = manager->m_nextRetired) {
        if (pointer != CMemoryManager::GetEmptyBlock() && !manager->OwnsBlock(pointer)) continue;
        moved = std::malloc(size ? size : 1);
        if (!moved) return true;
        std::memcpy(moved, pointer, std::min(manager->GetBlockSize(pointer), size));
        manager->Free(pointer);
        return true;
    }
    return false;
}
