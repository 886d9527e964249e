// Requests the memory manager cannot serve: the nothrow forms of new and the
// hooks' try entries answer null and the program goes on; plain requests stop
// the program with a line naming the size and the code that asked. In the
// folder whose program routes `new` through the memory hooks.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>

#include "core/MemoryHooks.h"
#include "core/MemoryManager.h"
#include "support/CountingMemoryHooks.h"

namespace {

constexpr size_t kTooLarge = CMemoryManager::kLargestHeapRequest + 1;

struct NothrowAllocation : testing::Test {
    void SetUp() override
    {
        routed = CCountingMemoryHooks::SeesGlobalAllocation();
        ASSERT_EQ(InstallMemoryFunctions(MemoryManagerInitHook, MemoryManagerShutdownHook, MemoryManagerAllocateHook,
                                         MemoryManagerAllocateAlignedHook, MemoryManagerReallocateHook,
                                         MemoryManagerFreeHook),
                  1);
    }
    void TearDown() override { RemoveMemoryFunctions(); }
    // Whether this program's `new` reaches the hooks (not in the sanitizer
    // builds, which keep global allocation).
    bool routed = false;
};

// What the recording hooks saw of the last request.
SAllocationRequest g_seen;
void* RecordingAllocate(size_t size)
{
    g_seen = CurrentAllocationRequest();
    return std::malloc(size);
}
void* RecordingAllocateAligned(size_t alignment, size_t size)
{
    g_seen = CurrentAllocationRequest();
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
void* RecordingReallocate(void* pointer, size_t size) { return std::realloc(pointer, size); }
void RecordingDeallocate(void* pointer) { std::free(pointer); }

// Each keeps its call from becoming a jump (the empty statement after it), so
// the return address the request notes lies in the function itself.
template <typename T>
T Kept(T value)
{
    asm volatile("" ::: "memory");
    return value;
}
[[gnu::noinline]] char* AskWithNew() { return Kept(new char[24]); }
[[gnu::noinline]] char* AskWithNothrowNew() { return Kept(new (std::nothrow) char[24]); }
[[gnu::noinline]] void* AskThroughTheHook() { return Kept(HookedAllocate(24)); }
[[gnu::noinline]] void* TryThroughTheHook() { return Kept(HookedTryAllocateAligned(64, 24)); }
[[gnu::noinline]] void* AskTooMuchThroughTheHook() { return Kept(HookedAllocate(kTooLarge)); }

// Whether the return address lies in the function's code (its first bytes:
// these functions are short).
bool IsWithin(const void* caller, const void* function)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(caller);
    const uintptr_t start = reinterpret_cast<uintptr_t>(function);
    return address > start && address < start + 256;
}

}  // namespace

TEST_F(NothrowAllocation, RequestsTheHeapCannotServeAnswerNullAndTheProgramGoesOn)
{
    EXPECT_EQ(HookedTryAllocate(kTooLarge), nullptr);
    EXPECT_EQ(HookedTryAllocateAligned(64, kTooLarge), nullptr);
    if (routed) {
        EXPECT_EQ(new (std::nothrow) char[kTooLarge], nullptr);
        EXPECT_EQ(::operator new(kTooLarge, std::nothrow), nullptr);
        EXPECT_EQ(::operator new(kTooLarge, std::align_val_t(64), std::nothrow), nullptr);
        EXPECT_EQ(::operator new[](kTooLarge, std::align_val_t(64), std::nothrow), nullptr);
    }
    // What the heap can serve, the try entries serve, and plain requests
    // after a refused one are served as before.
    void* served = HookedTryAllocate(CMemoryManager::kLargestHeapRequest);
    ASSERT_NE(served, nullptr);
    EXPECT_TRUE(GetMemoryManager()->OwnsBlock(served));
    HookedDeallocate(served);
    std::string text(100, 'x');
    EXPECT_EQ(text.size(), 100u);
    EXPECT_FALSE(CurrentAllocationRequest().mayFail);
}

// The hooks note, for the length of the request, the code that asked and
// whether it takes a null answer.
TEST(NothrowAllocationNote, NamesTheCallerAndWhetherItTakesNull)
{
    ASSERT_EQ(InstallMemoryFunctions(nullptr, nullptr, RecordingAllocate, RecordingAllocateAligned,
                                     RecordingReallocate, RecordingDeallocate),
              1);
    const bool routed = [] {
        g_seen = {};
        delete[] AskWithNew();
        return g_seen.caller != nullptr;
    }();
    struct SCase {
        const char* name;
        void* (*ask)();
        const void* function;
        bool mayFail;
        bool needsRouting;
    };
    const SCase cases[] = {
        {"new", [] { return static_cast<void*>(AskWithNew()); }, reinterpret_cast<const void*>(&AskWithNew), false,
         true},
        {"nothrow new", [] { return static_cast<void*>(AskWithNothrowNew()); },
         reinterpret_cast<const void*>(&AskWithNothrowNew), true, true},
        {"hook", AskThroughTheHook, reinterpret_cast<const void*>(&AskThroughTheHook), false, false},
        {"try hook", TryThroughTheHook, reinterpret_cast<const void*>(&TryThroughTheHook), true, false},
    };
    for (const SCase& c : cases) {
        if (c.needsRouting && !routed) continue;
        g_seen = {};
        void* block = c.ask();
        EXPECT_TRUE(IsWithin(g_seen.caller, c.function)) << c.name;
        EXPECT_EQ(g_seen.mayFail, c.mayFail) << c.name;
        EXPECT_EQ(CurrentAllocationRequest().caller, nullptr) << c.name << ": the note outlived the request";
        HookedDeallocate(block);
    }
    RemoveMemoryFunctions();
}

TEST(NothrowAllocationDeathTest, APlainRequestStopsTheProgramNamingItsSizeAndCaller)
{
    EXPECT_EXIT(
        {
            InstallMemoryFunctions(MemoryManagerInitHook, MemoryManagerShutdownHook, MemoryManagerAllocateHook,
                                   MemoryManagerAllocateAlignedHook, MemoryManagerReallocateHook,
                                   MemoryManagerFreeHook);
            AskTooMuchThroughTheHook();
        },
        testing::ExitedWithCode(kMemoryHaltExitCode),
        "^Out of memory: a request for 16777216 bytes cannot be served: more than the heap's largest block "
        "\\(16777215 bytes\\)\\. It was asked for by test_core_allocation\\+0x[0-9a-f]+\\.\n$");
}
