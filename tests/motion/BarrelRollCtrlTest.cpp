// The barrel roll: the list of crafts it takes over, the roll, the fall and
// the turn into the velocity, the kill after 14 seconds, and crafts that go
// while listed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "craft/Craft.h"
#include "god/GameObjectDB.h"
#include "motion/BarrelRollCtrl.h"
#include "script/scene/Scene.h"
#include "support/CraftFixture.h"
#include "support/MotionTestSupport.h"

namespace {

// Destroys the objects when the watched craft's hit points change.
struct DestroyOnHitPoints : CAttributeChangeSink {
    bool HandleEvent(CAttributeChangeEvent& event, CAttributeChangeSource*) override
    {
        if (event.name != "hitpoints") return true;
        std::vector<CGameObject*> doomed;
        doomed.swap(victims);
        for (CGameObject* object : doomed) CAbsGameObjectDB::GetGOD()->DestroyObjectByNetID(object->GetNetID());
        return true;
    }
    std::vector<CGameObject*> victims;
};

class BarrelRoll : public CraftFixture {
protected:
    void SetUp() override
    {
        CraftFixture::SetUp();
        CGOBCreateArgs args("_barrelrollctrl");
        roller = dynamic_cast<CBarrelRollCtrl*>(GetClassManager()->CreateObjectByName("CBarrelRollCtrl", &args));
        ASSERT_NE(roller, nullptr);
    }
    void TearDown() override
    {
        GetClassManager()->UnregisterObject("Scene");
        CraftFixture::TearDown();
    }
    CCraft* Doomed(const std::string& name, const CVector3& position = CVector3())
    {
        CCraft* craft = AddCraft(name, kAffiliationHostile, position);
        craft->SetHullMaxHitPoints(100.0f);
        craft->SetHullHitPoints(100.0f);
        return craft;
    }
    static float Get(CGameObject* object, const char* name)
    {
        CValue value;
        object->GetBuiltinProperty(name, value);
        return value.AsFloat();
    }
    static CMatrix3 Rotation(CActor* actor) { return *GetNodeWorldOrientation(actor->GetNode()); }

    CBarrelRollCtrl* roller = nullptr;
    CScene scene;
};

TEST_F(BarrelRoll, ScriptMethodsAddAndRemoveCraftsByName)
{
    CCraft* craft = Doomed("wreck");
    Doomed("other");
    ExpectMethodSays(*roller, "AddCraft", {"wreck"}, 0, kLogInfo, "wreck successfully added.");
    roller->Update(16.0f, 4000.0f);
    // A second add keeps the one entry and its time left.
    ExpectMethodSays(*roller, "AddCraft", {"wreck"}, 0, kLogInfo, "wreck successfully added.");
    EXPECT_EQ(roller->GetCraftCount(), 1u);
    EXPECT_FLOAT_EQ(roller->GetTimeLeft(craft), 10.0f);

    struct Case {
        const char* method;
        std::vector<const char*> args;
        uint8_t level;
        const char* line;
    };
    const Case cases[] = {
        {"RemoveCraft", {"other"}, kLogInfo, "other successfully removed."},  // not listed
        {"AddCraft", {"_barrelrollctrl"}, kLogWarning, "_barrelrollctrl is not a craft."},
        {"RemoveCraft", {"nobody"}, kLogWarning, "nobody is not a craft."},
        {"AddCraft", {}, kLogWarning, "You should specify one argument: the craft to add."},
        {"RemoveCraft", {"wreck", "other"}, kLogWarning, "You should specify one argument: the craft to remove."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ExpectMethodSays(*roller, c.method, c.args, 0, c.level, c.line);
        EXPECT_EQ(roller->GetCraftCount(), 1u);
    }
    ExpectMethodSays(*roller, "RemoveCraft", {"wreck"}, 0, kLogInfo, "wreck successfully removed.");
    EXPECT_EQ(roller->GetCraftCount(), 0u);
}

TEST_F(BarrelRoll, RollsPositiveFromRestCalmsPitchAndYawAndFallsUnderGravity)
{
    scene.SetProperty("gravity", CValue(-10.0f));
    GetClassManager()->RegisterObject("Scene", &scene);
    EXPECT_TRUE(roller->IsActive());
    EXPECT_EQ(roller->GetCaps(), 0x2000u);
    CCraft* craft = Doomed("wreck", CVector3(0, 0, 100));
    craft->SetAngularVelocity(CVector3(0.5f, 0.0f, -0.01f));
    roller->InsertCraft(craft);

    // A frame without game time changes nothing.
    for (float ms : {0.0f, -50.0f}) roller->Update(16.0f, ms);
    EXPECT_EQ(roller->GetTimeLeft(craft), 14.0f);
    EXPECT_EQ(craft->GetAngularVelocity(), CVector3(0.5f, 0.0f, -0.01f));

    roller->Update(16.0f, 100.0f);
    const float step = Deg(40) * 0.1f;
    ExpectVector(craft->GetAngularVelocity(), 0.5f - step, step, 0.0f, 1e-6f);
    ExpectVector(craft->GetVelocity(), 0, 0, -1.0f, 1e-6f);
    ExpectVector(CVector3::FromArray(GetNodeWorldPosition(craft->GetNode())), 0, 0, 99.9f, 1e-4f);
    EXPECT_FLOAT_EQ(roller->GetTimeLeft(craft), 13.9f);

    // The roll stops growing at its rate.
    for (int i = 0; i < 40; ++i) roller->Update(16.0f, 100.0f);
    const float roll = craft->GetAngularVelocity().y;
    EXPECT_GE(roll, Deg(120));
    EXPECT_LT(roll, Deg(120) + step);
    EXPECT_EQ(craft->GetAngularVelocity().x, 0.0f);
    roller->Update(16.0f, 100.0f);
    EXPECT_EQ(craft->GetAngularVelocity().y, roll);

    // The rates read and write in degrees.
    EXPECT_NEAR(Get(roller, "rollangularvelocity"), 120.0f, 1e-4f);
    ASSERT_EQ(roller->SetBuiltinProperty("facevelocityangularvelocity", CValue(45.0f)), 0);
    EXPECT_FLOAT_EQ(roller->GetFaceVelocityRate(), Deg(45));
    EXPECT_EQ(roller->GetBuiltinPropertyNames().count("allowedangularacceleration"), 1u);
}

TEST_F(BarrelRoll, TheNoseTurnsIntoTheVelocityByAtMostItsRate)
{
    struct Case {
        const char* name;
        CVector3 velocity;
        float turned;  // radians the nose turns in 100 ms
    };
    const Case cases[] = {
        {"along_the_nose", CVector3(0, 50, 0), 0.0f},
        {"sideways", CVector3(50, 0, 0), Deg(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCraft* craft = Doomed(c.name);
        craft->SetVelocity(c.velocity);
        roller->InsertCraft(craft);
    }
    roller->Update(16.0f, 100.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* craft = dynamic_cast<CCraft*>(db->FindObjectByName(c.name));
        const CVector3 nose = Rotation(craft).GetRow(1);
        EXPECT_NEAR(std::acos(std::fmin(1.0f, nose.y)), c.turned, 1e-4f);
        if (c.turned > 0.0f) {
            EXPECT_GT(nose.x, 0.0f);  // toward +x
        }
    }
}

TEST_F(BarrelRoll, AfterFourteenSecondsTheHitPointsAreZeroedEveryFrame)
{
    CCraft* craft = Doomed("wreck");
    craft->SetProperty("minhitpoints", CValue(20.0f));
    roller->InsertCraft(craft);
    roller->Update(16.0f, 13900.0f);
    EXPECT_EQ(Get(craft, "hitpoints"), 100.0f);
    roller->Update(16.0f, 100.0f);
    // The floor goes first, so nothing holds the hit points up.
    EXPECT_EQ(Get(craft, "minhitpoints"), -1.0f);
    EXPECT_EQ(Get(craft, "hitpoints"), 0.0f);
    EXPECT_EQ(roller->GetCraftCount(), 1u);
    craft->SetHullHitPoints(50.0f);
    roller->Update(16.0f, 100.0f);
    EXPECT_EQ(Get(craft, "hitpoints"), 0.0f);
}

TEST_F(BarrelRoll, ACraftDestroyedWhileListedLeavesTheListEvenDuringTheWalk)
{
    CCraft* first = Doomed("first");
    roller->InsertCraft(first);
    roller->Update(16.0f, 7000.0f);
    CCraft* second = Doomed("second");
    CCraft* third = Doomed("third");
    roller->InsertCraft(second);
    roller->InsertCraft(third);
    // The first runs out while the others roll; its hit points going to 0
    // destroy it (a reference of the test keeps it in memory) and the
    // second, still ahead in the walk.
    DestroyOnHitPoints sink;
    sink.victims = {first, second};
    first->AddSink(static_cast<CAttributeChangeSink*>(&sink));
    first->AddRef();
    roller->Update(16.0f, 7000.0f);
    first->RemoveSink(static_cast<CAttributeChangeSink*>(&sink));
    EXPECT_EQ(db->FindObjectByName("second"), nullptr);
    EXPECT_EQ(roller->GetTimeLeft(first), -1.0f);
    EXPECT_EQ(roller->GetCraftCount(), 1u);
    EXPECT_NE(third->GetAngularVelocity().y, 0.0f);  // the walk went on
    EXPECT_FLOAT_EQ(roller->GetTimeLeft(third), 7.0f);

    Destroy(third);
    EXPECT_EQ(roller->GetCraftCount(), 0u);
    roller->Update(16.0f, 100.0f);
}

TEST_F(BarrelRoll, LeavesTheCraftEventsOfItsDatabaseOnlyWhileThatIsInstalled)
{
    // Gone through the database: a craft destroyed later is not told to it.
    Destroy(roller);
    Destroy(Doomed("later"));

    // Made while a database is installed, deleted after it.
    auto* orphan = dynamic_cast<CBarrelRollCtrl*>(GetClassManager()->CreateObject(CBarrelRollCtrl::kClassID, nullptr));
    ASSERT_NE(orphan, nullptr);
    CAbsGameObjectDB::DeleteGOD();
    delete orphan;
    db = new CVoskarGOD;
    CAbsGameObjectDB::SetGOD(db);
}

}  // namespace
