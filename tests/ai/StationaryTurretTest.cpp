// The stationary turret thinker, the one thinker of a turret's brain,
// driven through the AI task's frame over a hostile turret craft: its
// random intervals between target choices, the pause after a loss, the
// answer to hits, the lead of its aim point and its damage subscription.
#include <gtest/gtest.h>

#include <string>

#include "ai/StationaryTurretThinker.h"
#include "support/AIMoverFixture.h"

class StationaryTurretTest : public AIMoverFixture {
protected:
    void SetUp() override
    {
        AIMoverFixture::SetUp();
        gun = AddCraft("gun", kAffiliationHostile);
        brain = MakeBrain(gun);
        turret = MakeAIObject<CStationaryTurretThinker>("turret", brain);
        ASSERT_NE(turret, nullptr);
        ASSERT_EQ(brain->AddThinker(turret), 0);
    }
    CBrainState& State() { return brain->GetBrainState(); }
    CCraft* Craft(const std::string& name, uint8_t affiliation, const CVector3& position)
    {
        BeforeAdding([](CCraft& target) { target.SetAutoTarget(true); });
        return AddCraft(name, affiliation, position);
    }
    void Hit(CCraft* victim, CCraft* attacker)
    {
        victim->TakeDamage(CVector3(), kDamageDirect, attacker, nullptr, CVector3(), 1.0f);
    }
    // Frames until the turret leaves the searching state; -1 after `limit`.
    int FramesUntilEngaged(int limit)
    {
        for (int frame = 1; frame <= limit; ++frame) {
            Frame();
            if (!turret->IsSearching()) return frame;
        }
        return -1;
    }

    CCraft* gun = nullptr;
    CBrain* brain = nullptr;
    CStationaryTurretThinker* turret = nullptr;
};

TEST_F(StationaryTurretTest, ChoosesAboutATenthOfASecondAfterEntryThenEveryQuarterToThreeQuartersOfASecond)
{
    CCraft* foe = Craft("foe", kAffiliationFriendly, CVector3(0, 500, 0));
    Register(brain);
    EXPECT_TRUE(turret->IsSearching());
    EXPECT_NEAR(turret->GetTimeLimit() - turret->GetElapsed(), 0.1f, 1e-5f);
    const int frames = FramesUntilEngaged(20);
    EXPECT_GE(frames, 6);
    EXPECT_LE(frames, 8);
    EXPECT_EQ(gun->GetTarget(), foe);
    EXPECT_EQ(State().mAttackRun, 1);
    EXPECT_EQ(State().mSubBrainsActive, 1);

    // Each new interval while engaged lies within 0.5 ± 0.25 s.
    int intervals = 0;
    for (int frame = 0; frame < 300; ++frame) {
        Frame();
        ASSERT_FALSE(turret->IsSearching());
        if (turret->GetElapsed() == 0.0f) {
            ++intervals;
            EXPECT_GE(turret->GetTimeLimit(), 0.25f);
            EXPECT_LE(turret->GetTimeLimit(), 0.75f);
        }
    }
    EXPECT_GE(intervals, 6);

    // Lost: searching, a pause of 2 ± 1 s, the attack run lowered.
    ASSERT_EQ(db->DestroyObjectByName("foe"), 0);
    Frame();
    EXPECT_TRUE(turret->IsSearching());
    EXPECT_EQ(State().mAttackRun, 0);
    EXPECT_GE(turret->GetTimeLimit(), 1.0f);
    EXPECT_LE(turret->GetTimeLimit(), 3.0f);
}

TEST_F(StationaryTurretTest, LeavesATargetBeyondTheFiringRangeUnlessTheRangeIsZero)
{
    Craft("foe", kAffiliationFriendly, CVector3(0, 1500, 0));
    Register(brain);
    State().mFiringRange = 0.0f;
    State().mFiringRangeSquared = 0.0f;
    ASSERT_GT(FramesUntilEngaged(20), 0);
    for (int frame = 0; frame < 10; ++frame) Frame();
    EXPECT_FALSE(turret->IsSearching());
    State().mFiringRange = 1000.0f;
    State().mFiringRangeSquared = 1.0e6f;
    Frame();
    EXPECT_TRUE(turret->IsSearching());
    EXPECT_GE(turret->GetTimeLimit(), 1.0f);
}

TEST_F(StationaryTurretTest, AnEnemyHitIsAnsweredAtTheNextThinkAndAnOwnSideHitForgotten)
{
    CCraft* friendOfGun = Craft("wing", kAffiliationHostile, CVector3(0, 3000, 0));
    CCraft* shooter = Craft("shooter", kAffiliationFriendly, CVector3(0, 3000, 0));
    Register(brain);
    turret->SetRetargetDamagerChance(1.0f);
    Frame();
    Hit(gun, friendOfGun);
    EXPECT_EQ(turret->GetAttackerNetID(), friendOfGun->GetNetID());
    Frame();
    EXPECT_EQ(turret->GetAttackerNetID(), 0u);
    EXPECT_TRUE(turret->IsSearching());
    EXPECT_EQ(gun->GetTarget(), nullptr);

    Hit(gun, shooter);
    Frame();
    EXPECT_FALSE(turret->IsSearching());
    EXPECT_EQ(gun->GetTarget(), shooter);
    EXPECT_EQ(turret->GetElapsed(), 0.0f);

    // A chance of 0 never takes the attacker.
    turret->SetRetargetDamagerChance(0.0f);
    Hit(gun, friendOfGun);
    EXPECT_EQ(turret->GetAttackerNetID(), 0u);
}

TEST_F(StationaryTurretTest, AnAttackerDestroyedBeforeTheNextThinkIsIgnored)
{
    CCraft* shooter = Craft("shooter", kAffiliationFriendly, CVector3(0, 3000, 0));
    Register(brain);
    turret->SetRetargetDamagerChance(1.0f);
    Frame();
    Hit(gun, shooter);
    ASSERT_NE(turret->GetAttackerNetID(), 0u);
    ASSERT_EQ(db->DestroyObjectByName("shooter"), 0);
    Frame();
    EXPECT_EQ(turret->GetAttackerNetID(), 0u);
    EXPECT_TRUE(turret->IsSearching());
    EXPECT_EQ(gun->GetTarget(), nullptr);
}

TEST_F(StationaryTurretTest, TheAimPointLeadsTheTargetByHalfAMillisecondPerUnit)
{
    CCraft* foe = Craft("foe", kAffiliationFriendly, CVector3(0, 1000, 0));
    foe->SetVelocity(CVector3(100, 0, 0));
    foe->GetNode()->SetBoundingSphere(0.0f, 0.0f, 0.0f, 8.0f);
    foe->GetNode()->GetBoundingSphere();
    Register(brain);
    gun->SetTarget(foe);
    turret->SetRadiusMultiplier(0.25f);
    turret->UpdateAimPoint(&State());
    EXPECT_NEAR(State().mAimPoint.x, 50.0f, 1e-3f);
    EXPECT_NEAR(State().mAimPoint.y, 1000.0f, 1e-3f);
    EXPECT_FLOAT_EQ(State().mFiringRadius, 2.0f);
}

// Entering with another craft leaves the first craft's damage events, and
// a destroyed thinker leaves its craft's.
TEST_F(StationaryTurretTest, TheDamageSubscriptionFollowsTheCraftAndEndsWithTheThinker)
{
    CCraft* other = Craft("other", kAffiliationHostile, CVector3(0, 50, 0));
    CCraft* shooter = Craft("shooter", kAffiliationFriendly, CVector3(0, 3000, 0));
    Register(brain);
    turret->SetRetargetDamagerChance(1.0f);
    State().mpCraft = other;
    ASSERT_EQ(turret->Enter(&State()), 0);
    Hit(gun, shooter);
    EXPECT_EQ(turret->GetAttackerNetID(), 0u);
    Hit(other, shooter);
    EXPECT_EQ(turret->GetAttackerNetID(), shooter->GetNetID());
    State().mpCraft = gun;

    State().mpCraft = nullptr;
    EXPECT_EQ(turret->Enter(&State()), 1);
    State().mpCraft = gun;

    ASSERT_EQ(db->DestroyObjectByName(turret->GetFullName()), 0);
    Hit(other, shooter);
    Hit(gun, shooter);
}
