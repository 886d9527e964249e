#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "core/NodePool.h"

// Nodes come in slab order, those given back first (the last given first);
// a request too large, an empty pool and a foreign node are refused.
TEST(NodePool, HandsOutNodesInSlabOrderAndGivenOnesFirst)
{
    CNodePool pool(20, 4);   // rounded up to 32 bytes a node
    std::vector<unsigned char*> nodes;
    for (int i = 0; i < 3; ++i) nodes.push_back(static_cast<unsigned char*>(pool.Take(20)));
    EXPECT_EQ(nodes[1], nodes[0] + 32);
    EXPECT_EQ(nodes[2], nodes[0] + 64);
    EXPECT_EQ(pool.Take(33), nullptr);
    EXPECT_TRUE(pool.Give(nodes[0]));
    EXPECT_TRUE(pool.Give(nodes[2]));
    EXPECT_EQ(pool.GetInUse(), 1u);
    EXPECT_EQ(pool.Take(8), nodes[2]);
    EXPECT_EQ(pool.Take(8), nodes[0]);
    EXPECT_EQ(pool.Take(8), nodes[0] + 96);
    EXPECT_EQ(pool.Take(8), nullptr);
    EXPECT_EQ(pool.GetInUse(), 4u);
    int foreign = 0;
    EXPECT_FALSE(pool.Give(&foreign));
    EXPECT_FALSE(pool.Give(nodes[0] + 128));
}

// Making a pool writes none of its nodes: a large pool's pages past the
// first node stay untouched (not resident) until nodes are taken there.
TEST(NodePool, MakingAPoolLeavesItsNodesUntouched)
{
    // 64 MB: more than the C library ever serves from reused heap memory,
    // so the slab is freshly mapped.
    constexpr uint32_t kNodes = 4096, kNodeBytes = 16384;
    CNodePool pool(kNodeBytes, kNodes);
    auto* first = static_cast<unsigned char*>(pool.Take(1));
    ASSERT_NE(first, nullptr);
    // Past the first node's large page, on a page boundary.
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(first) + (4u << 20)) & ~(page - 1);
    const size_t bytes = size_t(8) << 20;
    std::vector<unsigned char> resident(bytes / page);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(from), bytes, resident.data()), 0);
    size_t touched = 0;
    for (unsigned char r : resident) touched += r & 1;
    EXPECT_EQ(touched, 0u);
}
