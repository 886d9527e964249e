// The brain's copies of its craft's and target's links (SBrainReach): after
// each kind of write that the frame must see, the copies it reads are made
// again and equal what the objects answer, and a brain flies the frame
// after the write as a brain made fresh in the written world flies its
// first.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/AISupport.h"
#include "ai/BoostMover.h"
#include "ai/BrainReach.h"
#include "ai/StickMover.h"
#include "core/Value.h"
#include "engine3d/WorldNode.h"
#include "geometry/math/Matrix3.h"
#include "god/GameObject.h"
#include "support/AIMoverFixture.h"

class BrainReachTest : public AIMoverFixture {
protected:
    // A friendly craft with a brain (a thinker that writes a desired point,
    // the stick and the boost movers) targeting a hostile 110 units away,
    // far enough to boost; a second hostile, near enough to stop boosting,
    // stands 30 units ahead. Each world stands far from the others.
    struct SWorld {
        CVector3 at;
        CCraft* craft = nullptr;
        CTestTarget* foe = nullptr;
        CTestTarget* other = nullptr;
        CBrain* brain = nullptr;
        CTestThinker* thinker = nullptr;
        CBoostMover* boost = nullptr;
        // A neutral object in no database, that the craft may be hung below.
        CGameObject* neutral = nullptr;
    };
    using Write = std::function<void(BrainReachTest&, SWorld&)>;
    struct SCase {
        const char* what;
        Write write;
        // What it changes reaches the stick, the boost or the think here
        // (an affiliation shows only to weapons, which these crafts lack).
        bool shows;
    };

    void TearDown() override
    {
        parents.clear();
        AIMoverFixture::TearDown();
    }

    // Registered with the task, or left to the test to register.
    SWorld Build(bool registered = true)
    {
        SWorld world;
        const std::string n = std::to_string(++built);
        world.at = CVector3(5000.0f * float(built), 0.0f, 0.0f);
        world.craft = AddCraft("reach" + n, kAffiliationFriendly, world.at);
        world.foe = AddTarget("foe" + n, kAffiliationHostile, world.at + CVector3(0.0f, 30.0f, 0.0f));
        world.other = AddTarget("other" + n, kAffiliationHostile, world.at + CVector3(40.0f, 100.0f, 20.0f));
        world.craft->SetTarget(world.other);
        parents.push_back(std::make_unique<CGameObject>());
        world.neutral = parents.back().get();
        world.neutral->SetAffiliation(kAffiliationNeutral);
        world.brain = MakeBrain(world.craft);
        world.thinker = MakeAIObject<CTestThinker>("idle", world.brain);
        world.thinker->writesPoint = true;
        world.thinker->point = world.at + CVector3(30.0f, 90.0f, 0.0f);
        EXPECT_EQ(world.brain->AddThinker(world.thinker), 0);
        WithMover(world.brain, new CStickMover());
        world.boost = WithMover(world.brain, new CBoostMover());
        // Between the foe (900 squared) and the other (12,000 squared).
        world.boost->SetBoostOnThreshold(5000.0f);
        world.boost->SetBoostOffDistanceSquared(2000.0f);
        if (registered) Register(world.brain);
        world.brain->GetBrainState().mBoostRequest = 1;
        return world;
    }

    // The writes the copies follow, each one the frame can see.
    static std::vector<SCase> Writes()
    {
        return {
            {"the target changed", [](BrainReachTest&, SWorld& w) { w.craft->SetTarget(w.foe); }, true},
            {"the target released", [](BrainReachTest&, SWorld& w) { w.craft->ReleaseTarget(); }, true},
            {"the target destroyed (its entry freed; the nearest hostile taken)",
             [](BrainReachTest& t, SWorld& w) { t.Destroy(w.other); }, true},
            {"the target's affiliation left the lists",
             [](BrainReachTest&, SWorld& w) { w.other->SetAffiliation(kAffiliationUnaffiliated); }, true},
            {"the target's affiliation moved to another list",
             [](BrainReachTest&, SWorld& w) { w.other->SetAffiliation(kAffiliationNeutral); }, false},
            {"the target's affiliation set as a property",
             [](BrainReachTest&, SWorld& w) { w.other->SetProperty("affiliation", CValue(std::string("friendly"))); },
             false},
            {"the craft's affiliation changed",
             [](BrainReachTest&, SWorld& w) { w.craft->SetAffiliation(kAffiliationNeutral); }, false},
            {"the craft's affiliation taken from a parent it was hung below (and let go again)",
             [](BrainReachTest&, SWorld& w) {
                 w.neutral->AddChild(w.craft);
                 w.neutral->RemoveChild(w.craft);
             },
             false},
            {"the craft disabled", [](BrainReachTest&, SWorld& w) { w.craft->Disable(); }, true},
            {"the craft's node replaced, turned and moved onto the desired point",
             [](BrainReachTest& t, SWorld& w) {
                 auto* node = new CWorldNode();
                 t.engine->GetDynamicRootNode()->AddChild(node);
                 w.craft->SetNode(node);
                 CMatrix3 turned;
                 turned.SetRow(0, CVector3(0.0f, 1.0f, 0.0f));
                 turned.SetRow(1, CVector3(-1.0f, 0.0f, 0.0f));
                 turned.SetRow(2, CVector3(0.0f, 0.0f, 1.0f));
                 w.craft->SetRotation(turned);
                 w.craft->SetPosition(w.at + CVector3(30.0f, 90.0f, 0.0f));
             },
             true},
            {"the target's node replaced by a nearer one",
             [](BrainReachTest& t, SWorld& w) {
                 auto* node = new CWorldNode();
                 t.engine->GetDynamicRootNode()->AddChild(node);
                 w.other->SetNode(node);
                 w.other->SetPosition(w.at + CVector3(0.0f, 20.0f, 0.0f));
             },
             true},
            {"the target's node removed", [](BrainReachTest&, SWorld& w) { w.other->SetNode(nullptr); }, false},
            {"the craft's exclude filter applied",
             [](BrainReachTest& t, SWorld& w) { w.craft->ApplyExcludeFilter(t.AddSet("skip" + w.craft->GetName()), false); },
             false},
            {"the craft's include filter applied",
             [](BrainReachTest& t, SWorld& w) {
                 w.craft->ApplyIncludeFilter(t.AddSet("keep" + w.craft->GetName(), {w.other}), false);
             },
             false},
        };
    }

    int built = 0;
    std::vector<std::unique_ptr<CGameObject>> parents;
};

// The copies against the objects: made again after each write, equal to a
// fresh reading, and the frame's forms answer as the object paths do.
TEST_F(BrainReachTest, TheCopiesAreMadeAgainAfterEveryWriteTheyFollow)
{
    for (const SCase& c : Writes()) {
        SWorld w = Build();
        Frame();
        CBrainState& state = w.brain->GetBrainState();
        const SBrainReach before = state.PeekReach();
        ASSERT_TRUE(before.IsCurrentFor(w.craft)) << c.what;
        ASSERT_EQ(before.target, w.other) << c.what;

        c.write(*this, w);
        EXPECT_FALSE(state.PeekReach().IsCurrentFor(w.craft)) << c.what << ": the count did not move";

        const SBrainReach& reach = state.Reach();
        SBrainReach fresh;
        fresh.Refresh(w.craft);
        EXPECT_EQ(reach.craft, w.craft) << c.what;
        EXPECT_EQ(reach.craftNode, w.craft->GetNode()) << c.what;
        EXPECT_EQ(reach.craftEnabled, w.craft->IsEnabled() ? 1 : 0) << c.what;
        EXPECT_EQ(reach.craftAffiliation, w.craft->GetAffiliation()) << c.what;
        EXPECT_EQ(reach.includeFilter, w.craft->GetIncludeFilter()) << c.what;
        EXPECT_EQ(reach.excludeFilter, w.craft->GetExcludeFilter()) << c.what;
        EXPECT_EQ(reach.target, GetCurrentTarget(w.craft)) << c.what;
        EXPECT_EQ(reach.targetNode, reach.target ? reach.target->GetNode() : nullptr) << c.what;
        EXPECT_EQ(reach.targetAffiliation, reach.target ? reach.target->GetAffiliation() : 0) << c.what;
        EXPECT_TRUE(reach.craftNode != before.craftNode || reach.craftEnabled != before.craftEnabled ||
                    reach.craftAffiliation != before.craftAffiliation || reach.target != before.target ||
                    reach.targetNode != before.targetNode || reach.targetAffiliation != before.targetAffiliation ||
                    reach.includeFilter != before.includeFilter || reach.excludeFilter != before.excludeFilter)
            << c.what << " changes nothing the copies hold";
        EXPECT_TRUE(reach.craftNode == fresh.craftNode && reach.target == fresh.target &&
                    reach.targetNode == fresh.targetNode && reach.craftEnabled == fresh.craftEnabled &&
                    reach.craftAffiliation == fresh.craftAffiliation &&
                    reach.targetAffiliation == fresh.targetAffiliation && reach.includeFilter == fresh.includeFilter &&
                    reach.excludeFilter == fresh.excludeFilter)
            << c.what;

        CVector3 viaCopies;
        CVector3 viaObjects;
        const bool hasCopies = GetReachTargetOffset(&state, viaCopies);
        ASSERT_EQ(hasCopies, GetTargetOffset(w.craft, viaObjects)) << c.what;
        if (hasCopies) {
            EXPECT_EQ(viaCopies.x, viaObjects.x) << c.what;
            EXPECT_EQ(viaCopies.y, viaObjects.y) << c.what;
            EXPECT_EQ(viaCopies.z, viaObjects.z) << c.what;
        }
        Frame();
        aiTask->UnregisterBrain(w.brain, true);
    }
}

// The frame after the write against a brain that first flies after it: the
// stick and boost axes and whether the thinker thought are the same. Both
// worlds are built before the first frame, so that only the write itself
// can tell the changed brain's copies they are old.
TEST_F(BrainReachTest, TheFrameAfterAWriteFliesAsAFreshBrainInTheWrittenWorld)
{
    for (const SCase& c : Writes()) {
        SWorld changed = Build();
        SWorld fresh = Build(false);
        changed.brain->GetJoystickEvent().mAxis3 = 0.5f;
        Frame();
        const CAIJoystickEvent first = changed.brain->GetJoystickEvent();
        const bool firstBoosting = changed.boost->IsBoosting();
        c.write(*this, changed);
        c.write(*this, fresh);
        Register(fresh.brain);
        // The fresh brain steers towards the point the changed one's thinker
        // wrote in the first frame, in case its own thinker does not run.
        fresh.brain->GetBrainState().mDesiredPoint = changed.thinker->point + (fresh.at - changed.at);
        changed.brain->GetJoystickEvent().mAxis3 = 0.5f;
        fresh.brain->GetJoystickEvent().mAxis3 = 0.5f;
        const uint32_t thoughtBefore = changed.thinker->thinks;
        Frame();  // the changed brain's second frame, the fresh one's first

        const CAIJoystickEvent& next = changed.brain->GetJoystickEvent();
        const CAIJoystickEvent& expected = fresh.brain->GetJoystickEvent();
        EXPECT_EQ(next.GetY(), expected.GetY()) << c.what;
        EXPECT_EQ(next.GetAxis6(), expected.GetAxis6()) << c.what;
        EXPECT_EQ(next.GetAxis3(), expected.GetAxis3()) << c.what;
        EXPECT_EQ(changed.boost->IsBoosting(), fresh.boost->IsBoosting()) << c.what;
        EXPECT_EQ(changed.thinker->thinks - thoughtBefore, fresh.thinker->thinks) << c.what;
        const bool seen = next.GetY() != first.GetY() || next.GetAxis6() != first.GetAxis6() ||
                          next.GetAxis3() != first.GetAxis3() || changed.boost->IsBoosting() != firstBoosting ||
                          changed.thinker->thinks - thoughtBefore == 0;
        if (c.shows) {
            EXPECT_TRUE(seen) << c.what << " changes nothing in the frame";
        }
        aiTask->UnregisterBrain(changed.brain, true);
        aiTask->UnregisterBrain(fresh.brain, true);
    }
}
