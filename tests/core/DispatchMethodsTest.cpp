#include <gtest/gtest.h>
#include <algorithm>

#include <string>
#include <vector>

#include "core/DispatchMethods.h"
#include "core/Log.h"
#include "core/StringHash.h"
#include "core/TwoTierStringHash.h"
#include "core/Utilities.h"
#include "support/CaptureStdout.h"

TEST(StringHash, ComputesThePjwAndTimesFiveHashes)
{
    const struct {
        const char* text;
        uint32_t primary;
        uint32_t secondary;
    } cases[] = {
        {"", 0u, 0u},
        {"ab", 1650u, 583u},
        {"true", 506293u, 18036u},
        {"ccraft@fire", 233797877u, 1214277921u},
        {"resources/textures/hull.tga", 145039745u, 2095399544u},  // long enough to fold the top nibble
        {"\xe9t\xe9", 268382169u, 4294967278u},                     // characters count as signed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HashString(c.text), c.primary) << c.text;
        EXPECT_EQ(HashString(std::string(c.text)), c.primary) << c.text;
        EXPECT_EQ(SecondaryHashString(c.text), c.secondary) << c.text;
    }
    EXPECT_NE(HashString("AB"), HashString("ab"));  // no case folding
}

// Keys chosen for their hashes: "ab", "`r" and "d2" share the primary hash
// 1650 (secondaries 583, 594, 550); "`g" and "c7" share 1639, and "`g" has
// the secondary 583 of "ab"; "az!" and "beq" agree in both hashes.
TEST(TwoTierStringHash, FindsKeysRegardlessOfCaseAndSurroundingBlanks)
{
    TTwoTierStringHash<int> table(16, 4);
    EXPECT_TRUE(table.Insert("CCraft@Fire", 7));
    for (const char* key : {"ccraft@fire", "CCRAFT@FIRE", " \tccraft@Fire\r\n"}) {
        ASSERT_NE(table.Find(key), nullptr) << key;
        EXPECT_EQ(*table.Find(key), 7) << key;
    }
    EXPECT_EQ(table.Find("ccraft@fire2"), nullptr);
    EXPECT_EQ(table.GetMovedCount(), 0u);
}

TEST(TwoTierStringHash, MovesPrimaryClashesToTheSecondTier)
{
    TTwoTierStringHash<int> table(16, 4, "Test");
    CaptureStdout out;
    EXPECT_TRUE(table.Insert("ab", 1));
    EXPECT_TRUE(table.Insert("`r", 2));
    EXPECT_TRUE(table.Insert("d2", 3));
    EXPECT_EQ(out.Take(), "");
    EXPECT_EQ(table.GetMovedCount(), 1u);
    EXPECT_EQ(*table.Find("ab"), 1);
    EXPECT_EQ(*table.Find("`r"), 2);
    EXPECT_EQ(*table.Find("d2"), 3);
    EXPECT_EQ(table.Find("ra"), nullptr);  // another primary hash
}

TEST(TwoTierStringHash, TreatsKeysWithBothHashesEqualAsOneKey)
{
    TTwoTierStringHash<int> table(16, 4);
    table.Insert("az!", 1);
    CaptureStdout out;
    EXPECT_FALSE(table.Insert("beq", 2));
    EXPECT_EQ(out.Take(),
              "WARN:  TTwoTierStringHash (< Unknown >): Duplicate Tier 2 hash for string \"beq\" (Hash = 3068)\n");
    EXPECT_EQ(*table.Find("beq"), 1);
    EXPECT_EQ(*table.Find("az!"), 1);
}

TEST(TwoTierStringHash, InsertingAKeyTwiceKeepsTheFirstValue)
{
    TTwoTierStringHash<int> table(16, 4, "Named");
    table.Insert("Key", 1);
    CaptureStdout out;
    table.Insert(" KEY ", 2);
    EXPECT_EQ(out.Take(), "WARN:  TTwoTierStringHash (Named): Duplicate Tier 2 hash for string \"key\" (Hash = " +
                              std::to_string(SecondaryHashString("key")) + ")\n");
    EXPECT_EQ(*table.Find("key"), 1);  // now found through tier 2
    EXPECT_EQ(table.GetMovedCount(), 1u);
}

TEST(TwoTierStringHash, RefusesAClashWhoseOlderEntryCannotMove)
{
    TTwoTierStringHash<int> table(16, 4, "Test");
    table.Insert("ab", 1);
    table.Insert("`r", 2);  // "ab" moves to tier 2 under 583
    table.Insert("`g", 3);  // another primary hash, secondary 583
    CaptureStdout out;
    EXPECT_FALSE(table.Insert("c7", 4));  // "`g" would have to move to 583
    EXPECT_EQ(out.Take(), "ERR:   TTwoTierStringHash (Test): Duplicate Tier 2 hash (Hash = 583)\n");
    EXPECT_EQ(table.Find("c7"), nullptr);
    EXPECT_EQ(*table.Find("`g"), 3);
    EXPECT_EQ(*table.Find("ab"), 1);
    EXPECT_EQ(table.GetMovedCount(), 1u);
}

TEST(TwoTierStringHash, RemovingAMovedKeyKeepsItsPartnersReachable)
{
    TTwoTierStringHash<int> table(16, 4);
    table.Insert("ab", 1);
    table.Insert("`r", 2);
    EXPECT_TRUE(table.Remove("AB"));
    EXPECT_EQ(table.Find("ab"), nullptr);
    EXPECT_EQ(*table.Find("`r"), 2);
    EXPECT_TRUE(table.Remove("d2"));  // routed to tier 2 by the marker, though never stored
    EXPECT_TRUE(table.Insert("ab", 5));  // back into tier 2 under the marker
    EXPECT_EQ(*table.Find("ab"), 5);
    EXPECT_EQ(table.GetMovedCount(), 1u);
}

TEST(TwoTierStringHash, RemovesSingleEntriesAndReportsAbsentKeys)
{
    TTwoTierStringHash<int> table(16, 4);
    table.Insert("ab", 1);
    EXPECT_FALSE(table.Remove("`r"));  // same primary hash, another key
    EXPECT_FALSE(table.Remove("zz"));
    EXPECT_EQ(*table.Find("ab"), 1);
    EXPECT_TRUE(table.Remove(" ab "));
    EXPECT_EQ(table.Find("ab"), nullptr);
    EXPECT_FALSE(table.Remove("ab"));
}

TEST(TwoTierStringHash, ClearEmptiesBothTiers)
{
    TTwoTierStringHash<int> table(16, 4);
    table.Insert("ab", 1);
    table.Insert("`r", 2);
    table.Insert("x", 3);
    table.Clear();
    EXPECT_EQ(table.GetMovedCount(), 0u);
    for (const char* key : {"ab", "`r", "x"}) EXPECT_EQ(table.Find(key), nullptr) << key;
    EXPECT_TRUE(table.Insert("ab", 4));
    EXPECT_EQ(*table.Find("ab"), 4);
    EXPECT_EQ(table.GetMovedCount(), 0u);
}

TEST(TwoTierStringHash, WalksEveryStoredValueOnce)
{
    TTwoTierStringHash<int> table(16, 4);
    table.Insert("ab", 1);
    table.Insert("`r", 2);
    table.Insert("x", 3);
    table.Insert("y", 4);
    std::vector<int> seen;
    table.Walk([&seen](int& value) { seen.push_back(value); });
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
}

// "\xff" hashes to the secondary 0xFFFFFFFF, the value that marks a moved
// tier-1 entry.
TEST(TwoTierStringHash, StoresAKeyWhoseSecondaryHashIsTheMovedMarker)
{
    ASSERT_EQ(SecondaryHashString("\xff"), TTwoTierStringHash<int>::kMovedMarker);
    TTwoTierStringHash<int> table(16, 4);
    EXPECT_TRUE(table.Insert("\xff", 9));
    EXPECT_TRUE(table.Insert("ab", 1));
    ASSERT_NE(table.Find("\xff"), nullptr);
    EXPECT_EQ(*table.Find(" \xff "), 9);
    EXPECT_EQ(*table.Find("ab"), 1);
    EXPECT_EQ(table.GetMovedCount(), 0u);
    std::vector<int> seen;
    table.Walk([&seen](int& value) { seen.push_back(value); });
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{1, 9}));
    CaptureStdout out;
    EXPECT_FALSE(table.Insert("\xff", 10));  // a second insert is refused as for any key
    EXPECT_NE(out.Take().find("Duplicate Tier 2 hash for string"), std::string::npos);
    EXPECT_EQ(*table.Find("\xff"), 9);
    EXPECT_TRUE(table.Remove("\xff"));
    EXPECT_EQ(table.Find("\xff"), nullptr);
    EXPECT_TRUE(table.Insert("\xff", 11));
    EXPECT_EQ(*table.Find("\xff"), 11);
}

TEST(TwoTierStringHash, LooksUpByANormalisedKeyAndItsHash)
{
    TTwoTierStringHash<int> table(16, 4);
    table.Insert(" AB ", 1);
    table.Insert("`r", 2);  // moves "ab" to tier 2
    table.Insert("x", 3);
    for (const auto& [text, value] : {std::pair<const char*, int>{"ab", 1}, {"`R", 2}, {"\tX", 3}}) {
        const CNormalizedKey key(text);
        const int* found = table.FindNormalized(key.View(), key.Hash());
        ASSERT_NE(found, nullptr) << text;
        EXPECT_EQ(*found, value) << text;
    }
    EXPECT_EQ(table.FindNormalized("AB", HashString("AB")), nullptr);  // not normalised: not the stored key
    const CNormalizedKey key("New");
    EXPECT_TRUE(table.InsertNormalized(key.View(), key.Hash(), 4));
    EXPECT_EQ(*table.Find("NEW"), 4);
    EXPECT_TRUE(table.RemoveNormalized(key.View(), key.Hash()));
    EXPECT_EQ(table.Find("new"), nullptr);
}

// Far more keys than the table's first size, removed in an order that
// leaves holes in the middle of probe runs.
TEST(TwoTierStringHash, KeepsEveryKeyThroughGrowthAndRemovals)
{
    TTwoTierStringHash<int> table(16, 4);
    constexpr int kKeys = 5000;
    auto name = [](int i) { return "item" + std::to_string(i) + ".bin"; };
    for (int i = 0; i < kKeys; ++i) ASSERT_TRUE(table.Insert(name(i), i)) << i;
    for (int i = 0; i < kKeys; i += 3) EXPECT_TRUE(table.Remove(name(i))) << i;
    for (int i = 0; i < kKeys; ++i) {
        const int* found = table.Find(name(i));
        if (i % 3 == 0) {
            EXPECT_EQ(found, nullptr) << i;
        } else {
            ASSERT_NE(found, nullptr) << i;
            EXPECT_EQ(*found, i);
        }
    }
    int walked = 0;
    table.Walk([&walked](int& value) { walked += value % 3 != 0; });
    EXPECT_EQ(walked, kKeys - (kKeys + 2) / 3);
    const SNameHash hash = HashName(name(1));
    EXPECT_TRUE(table.RemoveHashed(hash.primary, hash.secondary));
    EXPECT_EQ(table.FindHashed(hash.primary, hash.secondary), nullptr);
    table.Clear();
    EXPECT_EQ(table.Find(name(2)), nullptr);
    EXPECT_TRUE(table.Insert(name(2), 2));
}

namespace {
int g_registrations = 0;

class CTestCraft : public CImplementsDispatchMethods {
public:
    explicit CTestCraft(std::string name = "CCraft") : m_name(std::move(name)) {}
    void AppendDispatchName(std::string& text) override { text += m_name; }
    int32_t RegisterDispatchMethods() override
    {
        ++g_registrations;
        RegisterMethod("Fire", &CTestCraft::Fire);
        RegisterMethod("Count", [](CImplementsDispatchMethods*, const CValueList& args) {
            return static_cast<int32_t>(args.GetCount());
        });
        return CImplementsDispatchMethods::RegisterDispatchMethods();
    }
    int32_t UnregisterDispatchMethods() override
    {
        UnregisterMethod("Fire");
        UnregisterMethod("Count");
        return CImplementsDispatchMethods::UnregisterDispatchMethods();
    }

    int32_t m_shots = 0;

private:
    static int32_t Fire(CImplementsDispatchMethods* object, const CValueList& args)
    {
        auto* craft = static_cast<CTestCraft*>(object);
        craft->m_shots += static_cast<int32_t>(args.GetAt(0).AsLong());
        return 40 + craft->m_shots;
    }

    std::string m_name;
};

struct DispatchFixture : testing::Test {
    void SetUp() override
    {
        ClearDispatchMethods();
        g_registrations = 0;
    }
    void TearDown() override { ClearDispatchMethods(); }
};
}  // namespace

TEST_F(DispatchFixture, RegistersTheClassOnFirstUseAndCallsTheHandler)
{
    CTestCraft craft;
    EXPECT_EQ(craft.InvokeMethod("Fire", CValueList("2", ',')), 42);
    EXPECT_EQ(g_registrations, 1);
    EXPECT_EQ(craft.InvokeMethod("FIRE", CValueList("1", ',')), 43);
    EXPECT_EQ(craft.m_shots, 3);
    EXPECT_EQ(g_registrations, 1);

    CTestCraft other;  // same class: its methods are already there
    EXPECT_EQ(other.InvokeMethod("count", CValueList("a,b,c", ',')), 3);
    EXPECT_EQ(g_registrations, 1);
}

// The mission's load registers the world's classes ahead of play: once, and
// a call by name then finds the methods without registering again.
TEST_F(DispatchFixture, RegistersAClassAheadOfItsFirstCallOnlyOnce)
{
    CTestCraft craft, other, turret("CTurret");
    EnsureDispatchMethodsRegistered(craft);
    EnsureDispatchMethodsRegistered(other);
    EXPECT_EQ(g_registrations, 1);
    EnsureDispatchMethodsRegistered(turret);
    EXPECT_EQ(g_registrations, 2);
    EXPECT_EQ(craft.InvokeMethod("Fire", CValueList("2", ',')), 42);
    EXPECT_EQ(turret.InvokeMethod("count", CValueList("a,b", ',')), 2);
    EXPECT_EQ(g_registrations, 2);
}

TEST_F(DispatchFixture, AnswersNotFoundForAnUnknownMethod)
{
    CTestCraft craft;
    EXPECT_EQ(craft.InvokeMethod("Jump", CValueList()), 101);
    EXPECT_EQ(g_registrations, 1);
    EXPECT_EQ(craft.InvokeMethod("Land", CValueList()), kResultMethodNotFound);
    EXPECT_EQ(g_registrations, 1);  // the class is registered; no second attempt
    EXPECT_EQ(craft.InvokeMethod("fire", craft.GetArgumentList()), 40);
}

TEST_F(DispatchFixture, KeepsMethodsApartByDispatchName)
{
    CTestCraft craft("CCraft");
    CTestCraft turret("CTurret");
    EXPECT_EQ(craft.InvokeMethod("Fire", CValueList("5", ',')), 45);
    EXPECT_EQ(g_registrations, 1);
    EXPECT_EQ(turret.InvokeMethod("Fire", CValueList("1", ',')), 41);  // its own class registers too
    EXPECT_EQ(g_registrations, 2);
}

TEST_F(DispatchFixture, RegistersAgainAfterTheTableIsCleared)
{
    CTestCraft craft;
    EXPECT_EQ(craft.InvokeMethod("Fire", CValueList()), 40);
    ClearDispatchMethods();
    CaptureStdout out;
    EXPECT_EQ(craft.InvokeMethod("Fire", CValueList()), 40);
    EXPECT_EQ(g_registrations, 2);
    EXPECT_EQ(out.Take(), "");  // a fresh table: no duplicate messages
}

TEST_F(DispatchFixture, RegisteringAMethodTwiceKeepsTheFirstHandler)
{
    CTestCraft craft;
    craft.InvokeMethod("Fire", CValueList());
    CaptureStdout out;
    EXPECT_EQ(craft.RegisterMethod("fire", [](CImplementsDispatchMethods*, const CValueList&) { return 7; }), 0);
    EXPECT_EQ(out.Take(), "WARN:  TTwoTierStringHash (< Unknown >): Duplicate Tier 2 hash for string "
                          "\"ccraft@fire\" (Hash = 1214277921)\n");
    EXPECT_EQ(craft.InvokeMethod("Fire", CValueList()), 40);
}

TEST_F(DispatchFixture, UnregisteringRemovesMethodsAndReportsAbsentOnes)
{
    CTestCraft craft;
    craft.InvokeMethod("Fire", CValueList());
    {
        CaptureStdout out;
        EXPECT_EQ(craft.UnregisterMethod("Fire"), 0);
        EXPECT_EQ(out.Take(), "");
    }
    EXPECT_EQ(craft.InvokeMethod("Fire", CValueList()), 101);
    CaptureStdout out;
    EXPECT_EQ(craft.UnregisterMethod("Fire"), 0);
    EXPECT_EQ(out.Take(), "INFO:  F\n");
}

TEST_F(DispatchFixture, UnregisteringTheClassLetsItRegisterAgain)
{
    CTestCraft craft;
    craft.InvokeMethod("Fire", CValueList());
    EXPECT_EQ(craft.UnregisterDispatchMethods(), 0);
    EXPECT_EQ(craft.InvokeMethod("Count", CValueList("x", ',')), 1);
    EXPECT_EQ(g_registrations, 2);
}
