#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "core/MemoryHooks.h"
#include "core/MemoryManager.h"

namespace {
struct SHookLog {
    std::vector<std::string> calls;
    bool initAnswer = true;
    bool allocateSeenDuringInit = false;
};
SHookLog g_hooks;

bool TestInit()
{
    g_hooks.calls.push_back("init");
    g_hooks.allocateSeenDuringInit = GetAllocateFunction() != nullptr;
    return g_hooks.initAnswer;
}
void TestShutdown() { g_hooks.calls.push_back("shutdown"); }
void* TestAllocate(size_t size)
{
    g_hooks.calls.push_back("allocate " + std::to_string(size));
    return std::malloc(size);
}
void* TestAllocateAligned(size_t alignment, size_t size)
{
    g_hooks.calls.push_back("aligned " + std::to_string(alignment) + " " + std::to_string(size));
    return std::aligned_alloc(alignment, alignment * ((size + alignment - 1) / alignment));
}
void* TestReallocate(void* pointer, size_t size)
{
    g_hooks.calls.push_back("reallocate " + std::to_string(size));
    return std::realloc(pointer, size);
}
void TestDeallocate(void* pointer)
{
    g_hooks.calls.push_back(pointer ? "deallocate" : "deallocate null");
    std::free(pointer);
}

struct MemoryHooks : testing::Test {
    void SetUp() override { g_hooks = SHookLog{}; }
    void TearDown() override { RemoveMemoryFunctions(); }
};

using Calls = std::vector<std::string>;
}  // namespace

TEST_F(MemoryHooks, WithoutHooksTheCLibraryServes)
{
    EXPECT_FALSE(AreMemoryFunctionsInstalled());
    EXPECT_EQ(GetAllocateFunction(), nullptr);
    EXPECT_EQ(GetAllocateAlignedFunction(), nullptr);
    EXPECT_EQ(GetReallocateFunction(), nullptr);
    EXPECT_EQ(GetDeallocateFunction(), nullptr);
    void* block = HookedAllocate(24);
    block = HookedReallocate(block, 48);
    HookedDeallocate(block);
    void* aligned = HookedAllocateAligned(64, 100);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    HookedDeallocate(aligned);
    HookedDeallocate(nullptr);
    EXPECT_EQ(HookedAllocateAligned(48, 10), nullptr);
}

TEST_F(MemoryHooks, InstalledHooksServeEveryCallUntilRemoved)
{
    ASSERT_EQ(InstallMemoryFunctions(TestInit, TestShutdown, TestAllocate, TestAllocateAligned, TestReallocate,
                                     TestDeallocate),
              1);
    EXPECT_TRUE(AreMemoryFunctionsInstalled());
    EXPECT_FALSE(g_hooks.allocateSeenDuringInit);
    void* block = HookedAllocate(24);
    block = HookedReallocate(block, 48);
    HookedDeallocate(block);
    HookedDeallocate(HookedAllocateAligned(16, 40));
    HookedDeallocate(nullptr);
    RemoveMemoryFunctions();
    EXPECT_FALSE(AreMemoryFunctionsInstalled());
    EXPECT_EQ(GetDeallocateFunction(), nullptr);
    HookedDeallocate(HookedAllocate(8));
    EXPECT_EQ(g_hooks.calls, (Calls{"init", "allocate 24", "reallocate 48", "deallocate", "aligned 16 40",
                                    "deallocate", "deallocate null", "shutdown"}));
}

TEST_F(MemoryHooks, FailedInitialiserInstallsNothing)
{
    g_hooks.initAnswer = false;
    EXPECT_EQ(InstallMemoryFunctions(TestInit, TestShutdown, TestAllocate, TestAllocateAligned, TestReallocate,
                                     TestDeallocate),
              0);
    EXPECT_FALSE(AreMemoryFunctionsInstalled());
    EXPECT_EQ(GetAllocateFunction(), nullptr);
    RemoveMemoryFunctions();
    EXPECT_EQ(g_hooks.calls, Calls{"init"});
}

TEST(MemoryHooksDeathTest, IncompleteTrioIsAnAssertion)
{
    const struct {
        PFNMemoryAllocate allocate;
        PFNMemoryReallocate reallocate;
        PFNMemoryDeallocate deallocate;
        const char* expected;
    } cases[] = {
        {TestAllocate, nullptr, TestDeallocate,
         "ASSERT: \"NULL != pfnReallocate && NULL != pfnDeallocate\", Filename: ZOVMemAdmin, Line No\\.: 111"},
        {nullptr, TestReallocate, nullptr,
         "ASSERT: \"NULL != pfnAllocate && NULL != pfnDeallocate\", Filename: ZOVMemAdmin, Line No\\.: 113"},
        {nullptr, nullptr, TestDeallocate,
         "ASSERT: \"NULL != pfnAllocate && NULL != pfnReallocate\", Filename: ZOVMemAdmin, Line No\\.: 115"},
    };
    for (const auto& c : cases) {
        EXPECT_DEATH(InstallMemoryFunctions(nullptr, nullptr, c.allocate, nullptr, c.reallocate, c.deallocate),
                     c.expected);
    }
}

TEST_F(MemoryHooks, MemoryManagerHooksRouteToTheProgramsManager)
{
    void* before = HookedAllocate(40);   // from the C library
    ASSERT_EQ(InstallMemoryFunctions(MemoryManagerInitHook, MemoryManagerShutdownHook, MemoryManagerAllocateHook,
                                     MemoryManagerAllocateAlignedHook, MemoryManagerReallocateHook,
                                     MemoryManagerFreeHook),
              1);
    CMemoryManager* manager = GetMemoryManager();
    ASSERT_NE(manager, nullptr);
    void* block = HookedAllocate(8);
    SMemoryBin bin;
    ASSERT_TRUE(manager->FindBinOfBlock(block, bin));
    EXPECT_EQ(bin.number, 0u);
    block = HookedReallocate(block, 20);
    ASSERT_TRUE(manager->FindBinOfBlock(block, bin));
    EXPECT_EQ(bin.number, 2u);
    void* aligned = HookedAllocateAligned(64, 10);
    EXPECT_TRUE(manager->OwnsBlock(aligned));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    EXPECT_FALSE(manager->OwnsBlock(before));
    HookedDeallocate(before);   // back to the C library, not into a bin
    HookedDeallocate(block);
    HookedDeallocate(aligned);
    HookedDeallocate(nullptr);
    EXPECT_EQ(manager->GetAllocationCount(), manager->GetFreeCount());
    RemoveMemoryFunctions();
    EXPECT_EQ(GetMemoryManager(), nullptr);
    HookedDeallocate(HookedAllocate(8));
}

TEST(MemoryManagerHooks, WithoutManagerTheyFallBackToTheCLibrary)
{
    ASSERT_EQ(GetMemoryManager(), nullptr);
    void* block = MemoryManagerAllocateHook(32);
    block = MemoryManagerReallocateHook(block, 64);
    MemoryManagerFreeHook(block);
    MemoryManagerFreeHook(MemoryManagerAllocateAlignedHook(32, 10));
    MemoryManagerFreeHook(nullptr);
}

// What the program's operator new and delete call, across the shut-down's
// removal of the hooks: blocks handed out before it stay the retired
// manager's, whoever frees them later and whatever the order.
TEST(MemoryManagerHooks, BlocksOutliveTheHooksAndNeverReachTheCLibrary)
{
    void* early = HookedAllocate(24);   // before the hooks: the C library's
    ASSERT_EQ(InstallMemoryFunctions(MemoryManagerInitHook, MemoryManagerShutdownHook, MemoryManagerAllocateHook,
                                     MemoryManagerAllocateAlignedHook, MemoryManagerReallocateHook,
                                     MemoryManagerFreeHook),
              1);
    CMemoryManager* manager = GetMemoryManager();
    void* small = HookedAllocate(sizeof(void*) * 3);   // as a new of a small object asks
    SMemoryBin bin;
    ASSERT_TRUE(manager->FindBinOfBlock(small, bin));
    EXPECT_EQ(bin.number, 2u);
    HookedDeallocate(small);
    EXPECT_EQ(HookedAllocate(sizeof(void*) * 3), small);   // its release gave it back to the bin

    void* heap = HookedAllocate(600);
    void* resized = HookedAllocate(16);
    std::memcpy(resized, "fifteen letters", 16);
    void* aligned = HookedAllocateAligned(64, 100);
    std::thread([&] { HookedDeallocate(HookedAllocate(40)); }).join();   // a thread that ends before
    RemoveMemoryFunctions();
    ASSERT_EQ(GetMemoryManager(), nullptr);

    // A static object's destructor after the shut-down.
    EXPECT_TRUE(manager->OwnsBlock(small));
    HookedDeallocate(small);
    EXPECT_FALSE(manager->OwnsBlock(nullptr));
    HookedDeallocate(heap);
    EXPECT_FALSE(manager->OwnsBlock(heap));   // its C library block went back, once
    HookedDeallocate(aligned);
    resized = HookedReallocate(resized, 4000);   // now a C library block
    EXPECT_FALSE(manager->OwnsBlock(resized));
    EXPECT_STREQ(static_cast<char*>(resized), "fifteen letters");
    HookedDeallocate(resized);
    HookedDeallocate(early);
    MemoryManagerFreeHook(HookedAllocate(8));   // the C library's again
    EXPECT_EQ(manager->GetAllocationCount(), manager->GetFreeCount());
}

// Another thread freeing the program's blocks while the shut-down takes the
// manager away: every block goes back to the manager, none to the C library.
TEST(MemoryManagerHooks, BlocksFreedDuringTheRemovalGoBackToTheManager)
{
    ASSERT_EQ(InstallMemoryFunctions(MemoryManagerInitHook, MemoryManagerShutdownHook, MemoryManagerAllocateHook,
                                     MemoryManagerAllocateAlignedHook, MemoryManagerReallocateHook,
                                     MemoryManagerFreeHook),
              1);
    CMemoryManager* manager = GetMemoryManager();
    std::vector<void*> blocks;
    for (int i = 0; i < 100000; ++i) blocks.push_back(HookedAllocate(size_t(8 + (i % 5) * 100)));
    std::atomic<size_t> freed{0};
    std::thread freer([&] {
        for (void* block : blocks) {
            HookedDeallocate(block);
            freed.fetch_add(1, std::memory_order_relaxed);
        }
    });
    // The removal falls in the middle of the frees.
    while (freed.load(std::memory_order_relaxed) < blocks.size() / 4) std::this_thread::yield();
    RemoveMemoryFunctions();
    freer.join();
    EXPECT_EQ(manager->GetAllocationCount(), manager->GetFreeCount());
}
