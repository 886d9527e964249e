#include <gtest/gtest.h>

#include <vector>

#include "core/PS2IOUtility.h"

namespace {
std::vector<uint8_t> g_flags;
void Record(uint8_t flag) { g_flags.push_back(flag); }
}  // namespace

TEST(PS2IOUtility, NestedBracketsCallTheCallbackOncePerEdge)
{
    g_flags.clear();
    SetIOAccessCallback(Record);
    BeginIOAccess();
    BeginIOAccess();
    EXPECT_EQ(GetIOAccessCount(), 2u);
    EndIOAccess();
    EndIOAccess();
    EXPECT_EQ(g_flags, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(GetIOAccessCount(), 0u);
}

TEST(PS2IOUtility, WorksWithoutACallback)
{
    BeginIOAccess();
    EndIOAccess();
    EXPECT_EQ(GetIOAccessCount(), 0u);
}

TEST(PS2IOUtilityDeathTest, EndWithoutBeginAsserts)
{
    EXPECT_DEATH(EndIOAccess(), "ASSERT: \"0 != ulReferenceCount\", Filename: PS2IOUtility, Line No.: 30");
}
