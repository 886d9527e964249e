#pragma once
// Counts the program's allocations through the memory hooks while an object
// of this class lives (the C library does the work), so a test can show
// that a stretch of code allocates nothing.
//
// A test program's `new` reaches the hooks only when one of its sources
// expands ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS() (once per program), and
// never in the sanitizer builds, where the sanitizer keeps global
// allocation: a test asks `SeesGlobalAllocation` and checks the count only
// where it could see what it is meant to catch; the test's other checks run
// in every build.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "core/MemoryHooks.h"

class CCountingMemoryHooks {
public:
    // Whether a plain `operator new` in this program is counted.
    static bool SeesGlobalAllocation()
    {
        CCountingMemoryHooks probe;
        void* block = ::operator new(16);
        const bool seen = probe.Allocations() == 1;
        ::operator delete(block);
        return seen;
    }

    CCountingMemoryHooks()
    {
        Count() = 0;
        InstallMemoryFunctions(nullptr, nullptr, &Allocate, &AllocateAligned, &Reallocate, &Deallocate);
    }
    ~CCountingMemoryHooks() { RemoveMemoryFunctions(); }
    CCountingMemoryHooks(const CCountingMemoryHooks&) = delete;
    CCountingMemoryHooks& operator=(const CCountingMemoryHooks&) = delete;

    uint64_t Allocations() const { return Count(); }

private:
    static uint64_t& Count()
    {
        static uint64_t count = 0;
        return count;
    }
    static void* Allocate(size_t size)
    {
        ++Count();
        return std::malloc(size ? size : 1);
    }
    static void* AllocateAligned(size_t alignment, size_t size)
    {
        ++Count();
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    static void* Reallocate(void* pointer, size_t size)
    {
        ++Count();
        return std::realloc(pointer, size);
    }
    static void Deallocate(void* pointer) { std::free(pointer); }
};
