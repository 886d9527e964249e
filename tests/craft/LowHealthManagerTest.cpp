// The low-health manager: which hits qualify, smoke and where it hangs, the
// weighted choice of effect, the barrel roll and the loss of control, the
// crafts it follows and the sinks it leaves behind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/AIFixture.h"
#include "core/ClassManager.h"
#include "core/Random.h"
#include "craft/LowHealthManager.h"
#include "motion/BarrelRollCtrl.h"
#include "motion/FlightModel.h"
#include "script/scene/Scene.h"
#include "support/CountingMemoryHooks.h"
#include "support/LogRecorder.h"

// This program's `new` goes through the memory hooks, so that a test can
// count it.
ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

namespace {

class LowHealthManagerTest : public AIFixture {
protected:
    void SetUp() override
    {
        AIFixture::SetUp();
        scene.SetTerrainFlag(true);
        GetClassManager()->RegisterObject("Scene", &scene);
        Seed(1);
        manager = std::make_unique<CLowHealthManager>();
    }
    void TearDown() override
    {
        manager.reset();
        AIFixture::TearDown();
        GetClassManager()->UnregisterObject("Scene");
    }
    // "Random" starts again from the seed; expected draws come from a copy.
    void Seed(uint32_t seed)
    {
        GetClassManager()->UnregisterObject("Random");
        random = std::make_unique<CRandom>(seed);
        GetClassManager()->RegisterObject("Random", random.get());
        expected = std::make_unique<CRandom>(seed);
    }
    double NextExpectedUnit() { return static_cast<double>(expected->Next()) / 4294967296.0; }
    // A craft that smokes with plain actors and is certain to be affected.
    CCraft* AddLowCraft(const std::string& name, std::vector<std::pair<std::string, CValue>> properties = {})
    {
        CCraft* craft = AddCraft(name, kAffiliationHostile);
        craft->SetProperty("lowhealthsmoke", CValue("CActor"));
        craft->SetProperty("randomeffectchance", CValue(1.0f));
        for (auto& [key, value] : properties) craft->SetProperty(key, value);
        return craft;
    }
    static void Hit(CCraft* craft, float healthPercent)
    {
        CDamageEvent event;
        event.pTarget = craft;
        event.fHealthPercent = healthPercent;
        craft->GetDamageEventSource().SendEvent(event);
    }
    static std::vector<CGameObject*> Children(CGameObject* object)
    {
        return object->GetChildren() ? std::vector<CGameObject*>(object->GetChildren()->begin(), object->GetChildren()->end())
                                     : std::vector<CGameObject*>();
    }
    static bool DeathAnglesZero(CCraft* craft)
    {
        return craft->GetCollisionValue(CCraft::kTerrainDeathAngle) == 0.0f &&
               craft->GetCollisionValue(CCraft::kCraftCollisionKillAngle) == 0.0f;
    }

    CScene scene;
    std::unique_ptr<CRandom> expected;
    std::unique_ptr<CLowHealthManager> manager;
};

TEST_F(LowHealthManagerTest, AHitQualifiesAtTheThresholdAndByChance)
{
    struct SCase {
        const char* name;
        float health;
        float chance;
        size_t smokes;
    };
    for (const SCase& c : {SCase{"at the threshold", 10.0f, 1.0f, 1}, SCase{"above it", 10.01f, 1.0f, 0},
                           SCase{"chance 0", 5.0f, 0.0f, 0}}) {
        SCOPED_TRACE(c.name);
        CCraft* craft = AddLowCraft(c.name, {{"randomeffectchance", CValue(c.chance)}});
        Hit(craft, c.health);
        EXPECT_EQ(Children(craft).size(), c.smokes);
    }
    CCraft* own = AddLowCraft("own", {{"lowhealthatperc", CValue(50.0f)}});
    Hit(own, 40.0f);
    EXPECT_EQ(Children(own).size(), 1u);
}

TEST_F(LowHealthManagerTest, EveryTriggeredHitWithoutEffectsSmokesInAnySceneNamedByItsNetID)
{
    scene.SetTerrainFlag(false);
    CCraft* craft = AddLowCraft("craft");
    CLogRecorder log;
    for (int i = 0; i < 3; ++i) Hit(craft, 1.0f);
    const std::vector<CGameObject*> smokes = Children(craft);
    ASSERT_EQ(smokes.size(), 3u);
    for (CGameObject* smoke : smokes) {
        EXPECT_EQ(smoke->GetName(), std::to_string(smoke->GetNetID()));
        EXPECT_TRUE(smoke->GetProperty("nomoveafterexplosion").AsBool());
        EXPECT_TRUE(smoke->IsKindOf(CActor::kClassID));
    }

    CCraft* odd = AddLowCraft("odd", {{"lowhealthsmoke", CValue("NoSuchSmoke")}});
    Hit(odd, 1.0f);
    EXPECT_TRUE(log.Has(kLogError, "Unable to create object of type NoSuchSmoke."));
    EXPECT_TRUE(Children(odd).empty());
}

TEST_F(LowHealthManagerTest, SmokeMadeAsTheMissionLoadsIsTakenWithTheIdNewSmokeWouldHaveAndGoesWithTheCrafts)
{
    CCraft* first = AddLowCraft("first");
    CCraft* second = AddLowCraft("second");
    manager->PrepareForPlay();
    constexpr size_t kStocked = 2 * CLowHealthManager::kStockedSmokesPerCraft;
    EXPECT_EQ(manager->GetStockedSmokes("CActor"), kStocked);
    const uint32_t next = CGameObject::PeekNextNetID();
    Hit(first, 1.0f);
    const std::vector<CGameObject*> smokes = Children(first);
    ASSERT_EQ(smokes.size(), 1u);
    EXPECT_EQ(NetIDSerial(smokes[0]->GetNetID()), next);
    EXPECT_EQ(smokes[0]->GetName(), std::to_string(next));
    EXPECT_TRUE(smokes[0]->GetProperty("nomoveafterexplosion").AsBool());
    EXPECT_EQ(manager->GetStockedSmokes("CActor"), kStocked - 1);
    // The mission's crafts gone, so is the smoke made ahead for them.
    db->DestroyObjectByNetID(first->GetNetID());
    EXPECT_EQ(manager->GetStockedSmokes("CActor"), kStocked - 1);
    db->DestroyObjectByNetID(second->GetNetID());
    EXPECT_EQ(manager->GetStockedSmokes("CActor"), 0u);
}

// A hit that starts nothing reads the craft's threshold and chance, whose
// keys are longer than a string holds in place, without copying them.
TEST_F(LowHealthManagerTest, AHitThatStartsNothingTakesNothingFromTheHeap)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CCraft* craft = AddLowCraft("craft", {{"randomeffectchance", CValue(0.0f)}});
    Hit(craft, 1.0f);
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        Hit(craft, 1.0f);
        allocations = hooks.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_TRUE(Children(craft).empty());
}

TEST_F(LowHealthManagerTest, SmokeHangsOnTheNamedPartOrTheCraftOneTimeInNPlusOne)
{
    CCraft* craft = AddLowCraft("craft");
    std::vector<CGameObject*> parts;
    for (const char* part : {"left", "right", "tail"}) {
        auto* actor = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CActor", nullptr));
        actor->SetName(part);
        ASSERT_EQ(db->AddObject(actor, craft), 0);
        parts.push_back(actor);
    }
    craft->SetProperty("smokechildren", CValue("\\left"));
    Hit(craft, 1.0f);
    EXPECT_EQ(Children(parts[0]).size(), 1u);

    craft->SetProperty("smokechildren", CValue("\\left|\\right|\\tail"));
    std::vector<size_t> counts(4, 0);
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        Seed(seed);
        expected->Next();  // the chance
        ++counts[expected->Next() % 4];
        Hit(craft, 1.0f);
    }
    EXPECT_EQ(Children(parts[0]).size(), 1u + counts[0]);
    EXPECT_EQ(Children(parts[1]).size(), counts[1]);
    EXPECT_EQ(Children(parts[2]).size(), counts[2]);
    EXPECT_EQ(Children(craft).size(), 3u + counts[3]);
}

TEST_F(LowHealthManagerTest, WeightsAreNormalisedAndAnItemWithoutAWeightCountsZero)
{
    struct SCase {
        const char* effects;
        bool halfAndHalf;  // else control is always lost
    };
    for (const SCase& c : {SCase{"controlloss:2|nothing:2", true}, SCase{"controlloss:0|nothing:0", false},
                           SCase{"nothing|controlloss:1", false}, SCase{"nothing:nan|controlloss:3", false}}) {
        SCOPED_TRACE(c.effects);
        bool sawBoth[2] = {false, false};
        for (uint32_t seed = 1; seed <= 16; ++seed) {
            Seed(seed);
            CCraft* craft = AddLowCraft("c" + std::to_string(seed), {{"lowhealtheffects", CValue(c.effects)}});
            expected->Next();  // the chance
            const bool lost = c.halfAndHalf ? NextExpectedUnit() <= 0.5 : true;
            Hit(craft, 1.0f);
            EXPECT_EQ(DeathAnglesZero(craft), lost) << seed;
            sawBoth[lost] = true;
            Destroy(craft);
        }
        if (c.halfAndHalf) {
            EXPECT_TRUE(sawBoth[0] && sawBoth[1]);
        }
    }
}

TEST_F(LowHealthManagerTest, ABarrelRollHappensOnceWithGroundAndTerrainCollisionAndTakesTheBrain)
{
    auto* roll = dynamic_cast<CBarrelRollCtrl*>(GetClassManager()->CreateObject(CBarrelRollCtrl::kClassID, nullptr));
    ASSERT_NE(roll, nullptr);
    roll->SetName("_barrelrollctrl");
    ASSERT_EQ(db->AddObject(roll, nullptr), 0);
    struct SCase {
        const char* name;
        bool ground;
        bool terrain;
        bool rolls;
    };
    for (const SCase& c : {SCase{"rolls", true, true, true}, SCase{"no ground", false, true, false},
                           SCase{"no terrain collision", true, false, false}}) {
        SCOPED_TRACE(c.name);
        scene.SetTerrainFlag(c.ground);
        CBrain* brain = AddFlyingBrain(std::string("r") + std::to_string(c.ground) + std::to_string(c.terrain));
        CCraft* craft = dynamic_cast<CCraft*>(db->FindObjectByNetID(brain->GetActorNetID()));
        ASSERT_NE(craft, nullptr);
        craft->SetProperty("lowhealthsmoke", CValue("CActor"));
        craft->SetProperty("randomeffectchance", CValue(1.0f));
        craft->SetProperty("lowhealtheffects", CValue("barrelroll:1"));
        craft->SetTerrainCollide(c.terrain);
        Hit(craft, 1.0f);
        const float timeLeft = roll->GetTimeLeft(craft);
        roll->RemoveCraft(craft);
        Hit(craft, 1.0f);  // no second roll
        EXPECT_EQ(timeLeft >= 0.0f, c.rolls);
        EXPECT_LT(roll->GetTimeLeft(craft), 0.0f);
        EXPECT_EQ(task->FindBrain(craft->GetNetID()) == nullptr, c.rolls);
        EXPECT_EQ(craft->GetProperty("barrelrollnorepeat").AsBool(), c.rolls);
        EXPECT_EQ(DeathAnglesZero(craft), c.rolls);
        EXPECT_EQ(Children(craft).size(), c.ground ? 2u : 0u);
        Frame();  // the released brain goes after the walk
    }
}

TEST_F(LowHealthManagerTest, LossOfControlHoldsOneAxisToOneSide)
{
    CCraft* craft = AddLowCraft("craft", {{"lowhealtheffects", CValue("controlloss:1")}});
    CGOBCreateArgs args("pilot");
    auto* model = dynamic_cast<CFlightModel*>(GetClassManager()->CreateObjectByName("CFlightModelPYCtrl", &args));
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->SetActor(craft), 0);
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        Seed(seed);
        model->SetRangeLimitXLow(-1.0f);
        model->SetRangeLimitXHigh(1.0f);
        model->SetRangeLimitYLow(-1.0f);
        model->SetRangeLimitYHigh(1.0f);
        Hit(craft, 1.0f);
        const CRangeLimits* limits = model->GetRangeLimits();
        ASSERT_NE(limits, nullptr);
        const bool yHeld = limits->yLow != -1.0f || limits->yHigh != 1.0f;
        const float low = yHeld ? limits->yLow : limits->xLow;
        const float high = yHeld ? limits->yHigh : limits->xHigh;
        EXPECT_TRUE((low >= 0.0f && high >= 0.25f) || (high <= 0.0f && low <= -0.25f)) << low << " " << high;
        EXPECT_LT(high - low, 0.82f);
        EXPECT_TRUE(DeathAnglesZero(craft));
    }
}

TEST_F(LowHealthManagerTest, AChildCraftIsNeverFollowedAndTheManagerLeavesNoSinkBehind)
{
    CCraft* parent = AddLowCraft("parent");
    auto* child = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
    child->SetNode(new CWorldNode());
    child->SetName("child");
    ASSERT_EQ(db->AddObject(child, parent), 0);
    child->SetProperty("lowhealthsmoke", CValue("CActor"));
    child->SetProperty("randomeffectchance", CValue(1.0f));
    Hit(child, 1.0f);
    EXPECT_TRUE(Children(child).empty());
    EXPECT_EQ(manager->GetFollowedCrafts().count(child), 0u);
    CDamageEventSink* sink = manager.get();
    EXPECT_TRUE(parent->GetDamageEventSource().HasSink(sink));
    EXPECT_FALSE(child->GetDamageEventSource().HasSink(sink));

    manager.reset();
    EXPECT_FALSE(parent->GetDamageEventSource().HasSink(sink));
    Hit(parent, 1.0f);  // under the sanitizers: no freed sink is called
    EXPECT_EQ(Children(parent).size(), 1u);  // the child craft only
}

}  // namespace
