// The AI task's avoid-box detour query: which boxes a craft heeds, where its
// look-ahead enters them and which side it is sent round.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/AIFixture.h"
#include "ai/AvoidBox.h"

namespace {

class AvoidBoxDetourTest : public AIFixture {
protected:
    // A box of the given extent at the origin, unturned.
    CAvoidBox* AddBox(const std::string& name, const CVector3& lo, const CVector3& hi,
                      std::initializer_list<const char*> keys = {})
    {
        CGOBCreateArgs args(name);
        auto* box = dynamic_cast<CAvoidBox*>(GetClassManager()->CreateObjectByName("CAvoidBox", &args));
        EXPECT_NE(box, nullptr) << name;
        const char* bounds[] = {"minx", "miny", "minz", "maxx", "maxy", "maxz"};
        const float values[] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
        for (int i = 0; i < 6; ++i) box->SetProperty(bounds[i], CValue(values[i]));
        for (const char* key : keys) box->SetProperty(key, CValue(true));
        return box;
    }

    // A craft at the position flying at the velocity, with the avoider flags.
    CCraft* AddAvoider(const std::string& name, const CVector3& position, const CVector3& velocity, bool water,
                       bool air)
    {
        CCraft* craft = AddCraft(name, kAffiliationHostile, position);
        craft->SetVelocity(velocity);
        craft->SetProperty("wateravoider", CValue(water));
        craft->SetProperty("airavoider", CValue(air));
        craft->SetProperty("avoidlookaheadtime", CValue(2.0f));
        return craft;
    }

    std::vector<CVector3> hits;
    std::vector<CVector3> detours;
};

void ExpectBoxPoint(const CVector3& actual, const CVector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 0.02f);
    EXPECT_NEAR(actual.y, expected.y, 0.02f);
    EXPECT_NEAR(actual.z, expected.z, 0.02f);
}

TEST_F(AvoidBoxDetourTest, CraftWithoutAvoiderFlagsNeverDetours)
{
    AddBox("box", CVector3(-10, -10, -10), CVector3(10, 10, 10));
    CCraft* craft = AddAvoider("craft", CVector3(-50, 0, 0), CVector3(40, 0, 0), false, false);
    EXPECT_FALSE(task->FindAvoidBoxDetour(craft, CVector3(50, 0, 0), hits, detours));
    EXPECT_TRUE(hits.empty());
    EXPECT_TRUE(detours.empty());
}

TEST_F(AvoidBoxDetourTest, EachAvoiderFlagHeedsOnlyBoxesWithItsFlag)
{
    const struct {
        const char* name;
        bool water;
        bool air;
        bool boxWater;
        bool boxAir;
        bool detour;
    } cases[] = {
        {"BothFlagsBothBox", true, true, true, true, true},
        {"BothFlagsAirOnlyBox", true, true, false, true, false},
        {"BothFlagsWaterOnlyBox", true, true, true, false, false},
        {"AirOnWaterOnlyBox", false, true, true, false, false},
        {"AirOnAirOnlyBox", false, true, false, true, true},
        {"WaterOnAirOnlyBox", true, false, false, true, false},
    };
    CCraft* craft = AddAvoider("craft", CVector3(-50, 0, 0), CVector3(40, 0, 0), false, false);
    CAvoidBox* box = AddBox("box", CVector3(-10, -10, -10), CVector3(10, 10, 10));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        craft->SetProperty("wateravoider", CValue(c.water));
        craft->SetProperty("airavoider", CValue(c.air));
        box->SetProperty("wateravoid", CValue(c.boxWater));
        box->SetProperty("airavoid", CValue(c.boxAir));
        hits.clear();
        detours.clear();
        EXPECT_EQ(task->FindAvoidBoxDetour(craft, CVector3(50, 0, 0), hits, detours), c.detour);
        EXPECT_EQ(hits.size(), c.detour ? 1u : 0u);
    }
}

TEST_F(AvoidBoxDetourTest, GoalOnTheCraftLooksAlongTheVelocity)
{
    AddBox("box", CVector3(-10, -10, -10), CVector3(10, 10, 10));
    // Moving +x at 40 for 2 s from x = -50: the look-ahead reaches x = 30.
    CCraft* craft = AddAvoider("craft", CVector3(-50, 2, 3), CVector3(40, 0, 0), false, true);
    ASSERT_TRUE(task->FindAvoidBoxDetour(craft, CVector3(-50, 2, 3), hits, detours));
    ASSERT_EQ(hits.size(), 1u);
    ExpectBoxPoint(hits[0], CVector3(-10, 2, 3));
    // At rest it looks nowhere.
    craft->SetVelocity(CVector3(0, 0, 0));
    EXPECT_FALSE(task->FindAvoidBoxDetour(craft, CVector3(-50, 2, 3), hits, detours));
    EXPECT_EQ(hits.size(), 1u);
}

TEST_F(AvoidBoxDetourTest, MinimumXEntryUpAndTowardsPlusYTakesTheNearerSideFaceFourOnATie)
{
    CAvoidBox* box = AddBox("box", CVector3(0, -10, -10), CVector3(100, 10, 10));
    const struct {
        const char* name;
        CVector3 start;
        CVector3 end;
        CVector3 detour;
    } cases[] = {
        // Entry at (0, 0, 0): 10 to max y and 10 to max z, a tie.
        {"Tie", {-10, -1, -1}, {10, 1, 1}, {0, 13, 0}},
        // Entry at (0, 2, -4): 8 to max y, 14 to max z.
        {"NearerSide", {-10, 1, -5}, {10, 3, -3}, {0, 13, -4}},
        // Entry at (0, -4, 6): 14 to max y, 4 to max z.
        {"NearerCeiling", {-10, -5, 5}, {10, -3, 7}, {0, -4, 13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVector3 hit;
        CVector3 detour;
        ASSERT_TRUE(task->TestAvoidBox(box, c.start, c.end, hit, false, detour, 3.0f));
        EXPECT_NEAR(hit.x, 0.0f, 0.01f);
        ExpectBoxPoint(detour, c.detour);
    }
}

TEST_F(AvoidBoxDetourTest, SurfaceBoundCraftNeverPassesOverOrUnderAndKeepsItsHeightInside)
{
    CAvoidBox* box = AddBox("box", CVector3(0, -10, -10), CVector3(100, 50, 10));
    CVector3 hit;
    CVector3 detour;
    // The top is nearest (10 against 50 to +y) but a water craft goes round.
    ASSERT_TRUE(task->TestAvoidBox(box, CVector3(-10, 0, -1), CVector3(10, 1, 1), hit, true, detour, 2.0f));
    ExpectBoxPoint(detour, CVector3(0, 52, 0));
    ASSERT_TRUE(task->TestAvoidBox(box, CVector3(20, 0, 4), CVector3(30, 0, 4), hit, true, detour, 2.0f));
    ExpectBoxPoint(hit, CVector3(20, 0, 4));
    ExpectBoxPoint(detour, CVector3(-2, -12, 4));
    ASSERT_TRUE(task->TestAvoidBox(box, CVector3(20, 0, 4), CVector3(30, 0, 4), hit, false, detour, 2.0f));
    ExpectBoxPoint(detour, CVector3(-2, -12, 12));
    // Entering through the top: only the sides are left.
    ASSERT_TRUE(task->TestAvoidBox(box, CVector3(50, 45, 20), CVector3(50, 46, 0), hit, true, detour, 2.0f));
    ExpectBoxPoint(detour, CVector3(50, 52, 10));
}

TEST_F(AvoidBoxDetourTest, ForbiddenSidesLeaveNoDetour)
{
    CAvoidBox* box = AddBox("box", CVector3(0, -10, -10), CVector3(100, 10, 10),
                            {"avoidleft", "avoidright", "avoidfront", "avoidback", "avoidtop", "avoidbottom"});
    CVector3 hit;
    CVector3 detour;
    EXPECT_FALSE(task->TestAvoidBox(box, CVector3(50, -20, 0), CVector3(50, 0, 0), hit, false, detour, 2.0f));
    // The side faces alone forbidden: a surface-bound craft has nowhere to go,
    // one in the air passes over or under.
    box->SetProperty("avoidtop", CValue(false));
    EXPECT_FALSE(task->TestAvoidBox(box, CVector3(50, -20, 0), CVector3(50, 0, 0), hit, true, detour, 2.0f));
    ASSERT_TRUE(task->TestAvoidBox(box, CVector3(50, -20, 0), CVector3(50, 0, 0), hit, false, detour, 2.0f));
    ExpectBoxPoint(detour, CVector3(50, -10, 12));
    // A segment that stops short, or starts inside and leaves, gives none.
    EXPECT_FALSE(task->TestAvoidBox(box, CVector3(50, -30, 0), CVector3(50, -20, 0), hit, false, detour, 2.0f));
    EXPECT_FALSE(task->TestAvoidBox(box, CVector3(50, 0, 0), CVector3(50, 40, 0), hit, false, detour, 2.0f));
}

TEST_F(AvoidBoxDetourTest, TurnedBoxAnswersInWorldSpace)
{
    CAvoidBox* box = AddBox("box", CVector3(-10, -10, -10), CVector3(10, 10, 10));
    // Local x along world y, local y along world -x.
    CMatrix3 rotation;
    rotation.SetRow(0, CVector3(0, 1, 0));
    rotation.SetRow(1, CVector3(-1, 0, 0));
    rotation.SetRow(2, CVector3(0, 0, 1));
    box->SetRotation(rotation);
    box->SetPosition(CVector3(100, 0, 0));
    CVector3 hit;
    CVector3 detour;
    // Travelling world +x is travelling local -y: enters by max y (face 4).
    ASSERT_TRUE(task->TestAvoidBox(box, CVector3(80, 1, 0), CVector3(95, 1, 0), hit, true, detour, 2.0f));
    ExpectBoxPoint(hit, CVector3(90, 1, 0));
    // No travel along local x: it passes by local max x.
    ExpectBoxPoint(detour, CVector3(90, 12, 0));
}

TEST_F(AvoidBoxDetourTest, TwoBoxesAppendPairsInRegistrationOrderAfterExistingEntries)
{
    AddBox("far", CVector3(60, -10, -10), CVector3(80, 10, 10));
    AddBox("near", CVector3(10, -10, -10), CVector3(30, 10, 10));
    CCraft* craft = AddAvoider("craft", CVector3(0, 0, 0), CVector3(50, 0, 0), false, true);
    hits.assign(1, CVector3(7, 7, 7));
    detours.assign(1, CVector3(8, 8, 8));
    ASSERT_TRUE(task->FindAvoidBoxDetour(craft, CVector3(200, 0, 0), hits, detours));
    ASSERT_EQ(hits.size(), 3u);
    ASSERT_EQ(detours.size(), 3u);
    ExpectBoxPoint(hits[0], CVector3(7, 7, 7));
    ExpectBoxPoint(detours[0], CVector3(8, 8, 8));
    ExpectBoxPoint(hits[1], CVector3(60, 0, 0));
    ExpectBoxPoint(hits[2], CVector3(10, 0, 0));
}

}  // namespace
