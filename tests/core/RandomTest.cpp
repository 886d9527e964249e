#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "core/Random.h"

// Reference values worked out by hand from the generator's definition (an
// independent script, not this code).
TEST(Random, SeedGivesKnownSequence)
{
    const struct { uint32_t seed, seedResult; std::vector<uint32_t> first; } cases[] = {
        {12345, 0x3b7f535f, {0xe7f2c82e, 0x324e0047, 0xefa8347c, 0x809950bc, 0x2fe30ab0, 0x26fb0f7b}},
        {1, 0x20947c8d, {0x7308820c, 0xfc388bb5, 0xcfbd4aa6, 0x9f0f719f, 0x574df8bb, 0x7538acf7}},
    };
    for (const auto& c : cases) {
        CRandom random(c.seed);
        EXPECT_EQ(random.GetSeedState(), c.seedResult);
        for (uint32_t expected : c.first) EXPECT_EQ(random.Next(), expected) << c.seed;
        EXPECT_EQ(CRandom(c.seed).GetTableWord(0), c.seedResult);
    }
}

TEST(Random, SeedingFillsTableFromTheLastWordDown)
{
    // The first shift-register output from 12345 lands in word 249.
    CRandom random(12345);
    EXPECT_EQ(random.GetTableWord(249), 0x9bffe2a6u);
    // Seeding again continues the shift register and answers word 0.
    const uint32_t result = random.Seed();
    EXPECT_EQ(result, random.GetSeedState());
    EXPECT_EQ(result, random.GetTableWord(0));
    EXPECT_NE(result, 0x3b7f535fu);
    EXPECT_EQ(random.GetIndexI(), 0u);
    EXPECT_EQ(random.GetIndexJ(), 103u);
}

TEST(Random, SameSeedSameSequence)
{
    CRandom a(987654321), b(987654321), c(987654322);
    bool differs = false;
    for (int n = 0; n < 1000; ++n) {
        const uint32_t x = a.Next();
        EXPECT_EQ(x, b.Next());
        differs |= x != c.Next();
    }
    EXPECT_TRUE(differs);
}

TEST(Random, IndicesReturnAfter250Draws)
{
    CRandom random(42);
    EXPECT_EQ(random.GetIndexI(), 0u);
    EXPECT_EQ(random.GetIndexJ(), 103u);
    for (int n = 0; n < 249; ++n) random.Next();
    EXPECT_EQ(random.GetIndexI(), 249u);
    EXPECT_EQ(random.GetIndexJ(), 102u);
    random.Next();
    EXPECT_EQ(random.GetIndexI(), 0u);
    EXPECT_EQ(random.GetIndexJ(), 103u);
}

TEST(Random, GetRangeDrawsFromTheSameSequence)
{
    CRandom a(7), b(7);
    for (int n = 0; n < 50; ++n) {
        const uint32_t r = a.Next();
        EXPECT_EQ(b.GetRange(-10, 10), -10 + int32_t(r % 21u));
    }
    EXPECT_EQ(a.GetIndexI(), b.GetIndexI());
    for (int n = 0; n < 200; ++n) {
        EXPECT_EQ(a.GetRange(5, 5), 5);
        const int32_t bit = a.GetRange(0, 1);
        EXPECT_TRUE(bit == 0 || bit == 1);
    }
}

TEST(Random, FullRangeDoesNotDivideByZero)
{
    CRandom a(3), b(3);
    for (int n = 0; n < 20; ++n) {
        const uint32_t r = a.Next();
        EXPECT_EQ(uint32_t(b.GetRange(0, -1)), r);  // 0 .. 0xFFFFFFFF
    }
    const uint32_t r = a.Next();
    EXPECT_EQ(b.GetRange(INT_MIN, INT_MAX), int32_t(uint32_t(INT_MIN) + r));
}

TEST(Random, SeedZeroLeavesOnlyTheDiagonal)
{
    CRandom random(0);
    EXPECT_EQ(random.GetSeedState(), 0u);
    EXPECT_EQ(random.Seed(), 0u);
    for (uint32_t n = 0; n < CRandom::kTableSize; ++n) {
        const bool diagonal = n >= 3 && (n - 3) % 7 == 0 && (n - 3) / 7 < 32;
        const uint32_t expected = diagonal ? 0x80000000u >> ((n - 3) / 7) : 0u;
        EXPECT_EQ(random.GetTableWord(n), expected) << n;
    }
}

TEST(Random, KindTest)
{
    CRandom random(1);
    EXPECT_EQ(random.GetClassID(), 0x0F000006u);
    EXPECT_TRUE(random.IsKindOf(0x0F000006));
    EXPECT_TRUE(random.IsKindOf(13));
    EXPECT_FALSE(random.IsKindOf(0x0F000005));
}

// Draws scaled into [0, 1) stay below 1 also where the conversion to float
// would round them up to 2^32, keep their order, and NextUnit draws from
// the same sequence as Next.
TEST(Random, UnitDrawsStayBelowOne)
{
    const struct { uint32_t draw; float unit; } cases[] = {
        {0u, 0.0f}, {0x80000000u, 0.5f}, {0xFFFFFF7Fu, 0x1.fffffep-1f},
        {0xFFFFFF80u, 0x1.fffffep-1f}, {0xFFFFFFFFu, 0x1.fffffep-1f},
    };
    for (const auto& c : cases) EXPECT_EQ(CRandom::ToUnit(c.draw), c.unit) << std::hex << c.draw;
    float last = 0.0f;
    for (uint32_t draw = 0xFFFF0000u; draw != 0u; draw += 0x100u) {
        const float unit = CRandom::ToUnit(draw | 0xFFu);
        EXPECT_LT(unit, 1.0f) << std::hex << draw;
        EXPECT_GE(unit, last) << std::hex << draw;
        last = unit;
    }
    CRandom a(99), b(99);
    for (int n = 0; n < 20; ++n) EXPECT_EQ(a.NextUnit(), CRandom::ToUnit(b.Next()));
}
