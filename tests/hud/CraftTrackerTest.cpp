// The craft tracker: ally or opponent models by the sides of owner and
// target, the line-of-sight test spread over three frames, and the
// obscured model while a wall stands between owner and target.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "hud/CraftTracker.h"
#include "hud/TrackerFixture.h"

namespace crafttrackertest {

class CraftTrackerTest : public TrackerFixture {
protected:
    void SetUp() override
    {
        TrackerFixture::SetUp();
        for (const char* model : {"ally", "opponent", "allyhidden", "opponenthidden", "allyarrow", "opponentarrow"})
            AddModel(std::string(model) + ".pmdl", 5.0f);
        owner = AddCraft("owner", kAffiliationFriendly, CVector3(0, 0, 0), 2.0f);
    }

    CCraftTracker* MakeTracker(bool lineOfSight = false)
    {
        CCraftTracker* tracker = Place<CCraftTracker>("tracker" + std::to_string(++trackers),
                                                      {{"AllyTargetModel", "ally.pmdl"},
                                                       {"OpponentTargetModel", "opponent.pmdl"},
                                                       {"AllyObscuredTargetModel", "allyhidden.pmdl"},
                                                       {"OpponentObscuredTargetModel", "opponenthidden.pmdl"},
                                                       {"AllyArrowModel", "allyarrow.pmdl"},
                                                       {"OpponentArrowModel", "opponentarrow.pmdl"},
                                                       {"lineofsight", lineOfSight ? "1" : "0"}});
        tracker->SetOwnerCraft(owner);
        return tracker;
    }

    CCraft* owner = nullptr;
    int trackers = 0;
};

struct SSideCase {
    const char* what;
    uint8_t affiliation;
    bool destructible;
    bool opponent;
};
void PrintTo(const SSideCase& c, std::ostream* out) { *out << c.what; }

class CraftTrackerSideTest : public CraftTrackerTest, public testing::WithParamInterface<SSideCase> {};

TEST_P(CraftTrackerSideTest, ChoosesAllyOrOpponentModelsByAffiliation)
{
    CCraftTracker* tracker = MakeTracker();
    const SSideCase& c = GetParam();
    CActor* target = c.destructible ? static_cast<CActor*>(AddTarget("target", c.affiliation, CVector3(0, 50, 0)))
                                    : AddActor("target", 0, new CWorldNode, CVector3(0, 50, 0));
    target->SetAffiliation(c.affiliation);
    tracker->SetTarget(target);
    EXPECT_EQ(tracker->GetTargetNode(), c.opponent ? tracker->GetOpponentTargetNode() : tracker->GetAllyTargetNode());
    EXPECT_EQ(tracker->GetArrowNode(), c.opponent ? tracker->GetOpponentArrowNode() : tracker->GetAllyArrowNode());
    tracker->Update(16, 16);
    EXPECT_FALSE(tracker->GetTargetNode()->IsHidden());
    EXPECT_TRUE((c.opponent ? tracker->GetAllyTargetNode() : tracker->GetOpponentTargetNode())->IsHidden());
}

INSTANTIATE_TEST_SUITE_P(Sides, CraftTrackerSideTest,
                         testing::Values(SSideCase{"FriendlyAlly", kAffiliationFriendly, true, false},
                                         SSideCase{"HostileOpponent", kAffiliationHostile, true, true},
                                         SSideCase{"NeutralDestructibleOpponent", kAffiliationNeutral, true, true},
                                         SSideCase{"HostileNonDestructibleAlly", kAffiliationHostile, false, false}),
                         [](const testing::TestParamInfo<SSideCase>& info) { return std::string(info.param.what); });

TEST_F(CraftTrackerTest, TrackersMadeInARowTestOnDifferentFrames)
{
    CCraftTracker::SetConstructionCount(0);
    CCraft* target = AddCraft("enemy", kAffiliationHostile, CVector3(0, 100, 0), 2.0f);
    CCraftTracker* made[] = {MakeTracker(true), MakeTracker(true), MakeTracker(true)};
    for (CCraftTracker* tracker : made) tracker->SetTarget(target);
    int testedOn[3] = {0, 0, 0};
    for (int frame = 1; frame <= 3; ++frame) {
        for (int i = 0; i < 3; ++i) {
            made[i]->Update(16, 16);
            if (made[i]->GetLineOfSightCounter() == 0) testedOn[i] = frame;
        }
    }
    EXPECT_EQ(testedOn[0], 3);
    EXPECT_EQ(testedOn[1], 2);
    EXPECT_EQ(testedOn[2], 1);
}

TEST_F(CraftTrackerTest, WallBetweenOwnerAndTargetSwitchesToTheObscuredModelAtTheNextTest)
{
    CCraft* target = AddCraft("enemy", kAffiliationHostile, CVector3(0, 100, 0), 2.0f);
    CCraftTracker* tracker = MakeTracker(true);
    tracker->SetTarget(target);
    const auto runTest = [&] {
        for (int frame = 0; frame < 3; ++frame) tracker->Update(16, 16);
    };
    runTest();
    EXPECT_EQ(tracker->GetTargetNode(), tracker->GetOpponentTargetNode());
    CActor* wall = AddActor("wall", kActorCollidee, collisionfixture::MakeBoxModel(10, 0), CVector3(0, 50, 0));
    runTest();
    EXPECT_EQ(tracker->GetTargetNode(), tracker->GetOpponentObscuredNode());
    EXPECT_TRUE(tracker->GetOpponentTargetNode()->IsHidden());
    EXPECT_FALSE(tracker->GetOpponentObscuredNode()->IsHidden());
    Destroy(wall);
    runTest();
    EXPECT_EQ(tracker->GetTargetNode(), tracker->GetOpponentTargetNode());
    EXPECT_TRUE(tracker->GetOpponentObscuredNode()->IsHidden());
}

TEST_F(CraftTrackerTest, ReportsLineOfSightBeforeTheTrackerNames)
{
    CCraftTracker* tracker = MakeTracker(true);
    EXPECT_TRUE(tracker->GetProperty("lineofsight").AsBool());
    CPropertyNameSet names;
    tracker->GetPropertyNames(names);
    for (const char* name : {"lineofsight", "minscale", "rotationspeed", "target", "depth", "hidden"})
        EXPECT_EQ(names.count(name), 1u) << name;
}

} // namespace crafttrackertest
