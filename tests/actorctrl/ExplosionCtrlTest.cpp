#include "actorctrl/ExplosionCtrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "actorctrl/SimpleMoveCtrl.h"
#include "core/ClassManager.h"
#include "core/Random.h"
#include "engine3d/WorldNode.h"
#include "support/CollisionFixture.h"
#include "support/ExplosionTestObjects.h"
#include "support/FakeInputDevice.h"
#include "support/LogRecorder.h"
#include "weapons/Destructible.h"

namespace {

class ExplosionCtrlTest : public CollisionFixture {
protected:
    void SetUp() override
    {
        EnlistExplosionTestObjects();
        CollisionFixture::SetUp();
        GetClassManager()->RegisterObject("GameClock", &clock);
        random = std::make_unique<CRandom>(1234);
        GetClassManager()->RegisterObject("Random", random.get());
        CGOBCreateArgs args("_ExplosionCtrl");
        controller = dynamic_cast<CExplosionCtrl*>(GetClassManager()->CreateObjectByName("CExplosionCtrl", &args));
        ASSERT_NE(controller, nullptr);
        // As the game wires it.
        ASSERT_EQ(db->AddLifecycleSink(CExplosion::kClassID, controller), 0);
        CGOBCreateArgs moverArgs("_SimpleMover");
        mover = dynamic_cast<CSimpleMoveCtrl*>(GetClassManager()->CreateObjectByName("CSimpleMoveCtrl", &moverArgs));
        ASSERT_NE(mover, nullptr);
        ASSERT_EQ(db->AddLifecycleSink(CActor::kClassID, mover), 0);
    }
    void TearDown() override
    {
        CollisionFixture::TearDown();
        GetClassManager()->UnregisterObject("Random");
        GetClassManager()->UnregisterObject("GameClock");
    }

    template <class T>
    T* Make(const std::string& name, CGameObject* parent = nullptr)
    {
        auto* made = dynamic_cast<T*>(GetClassManager()->CreateObject(T::kClassID, nullptr));
        made->SetName(name);
        EXPECT_EQ(db->AddObject(made, parent), 0) << name;
        return made;
    }
    // An explosion of the kind, counted at the clock's time.
    CTestExplosion* Explode(const std::string& name, uint8_t kind, float time)
    {
        clock.time = time;
        auto* explosion = dynamic_cast<CTestExplosion*>(GetClassManager()->CreateObject(CTestExplosion::kClassID, nullptr));
        explosion->SetName(name);
        explosion->SetExplosionKind(kind);
        EXPECT_EQ(db->AddObject(explosion, nullptr), 0);
        return explosion;
    }
    CDestructible* MakeDestructible(const std::string& name)
    {
        auto* made = dynamic_cast<CDestructible*>(GetClassManager()->CreateObjectByName("CDestructible", nullptr));
        made->SetName(name);
        EXPECT_EQ(db->AddObject(made, nullptr), 0) << name;
        return made;
    }
    void Kill(CDestructible* object)
    {
        CObjectKilledEvent killed;
        killed.mpKilled = object;
        controller->HandleObjectKilledEvent(killed);
    }
    // Every model of the class starts with the property.
    static void SetModelDefault(const char* key, const char* text)
    {
        auto* record = dynamic_cast<CGameObjectClass*>(GetClassManager()->FindFactory(CTestModelActor::kClassID));
        ASSERT_NE(record, nullptr);
        record->RemoveAllProperties();
        if (key) record->SetProperty(key, CValue(text));
    }
    bool Exists(const std::string& name) { return db->FindObjectByName(name) != nullptr; }
    // The one model object the controller made.
    CActor* OnlyModel()
    {
        std::vector<CGameObject*> models;
        db->GetObjectListOfClass(CTestModelActor::kClassID, models, true);
        EXPECT_EQ(models.size(), 1u);
        return models.empty() ? nullptr : dynamic_cast<CActor*>(models[0]);
    }

    CFakeGameClock clock;
    std::unique_ptr<CRandom> random;
    CExplosionCtrl* controller = nullptr;
    CSimpleMoveCtrl* mover = nullptr;
};

TEST_F(ExplosionCtrlTest, PendingRemovalsRunWhileTheClockStandsButNothingAges)
{
    Kill(MakeDestructible("wreck"));
    CTestExplosion* explosion = Explode("boom", EXPLOSION_DEFAULT, 0.0f);
    EXPECT_TRUE(Exists("wreck"));
    controller->Update(16.0f, 0.0f);
    EXPECT_FALSE(Exists("wreck"));
    EXPECT_EQ(explosion->GetAge(), 0.0f);
    controller->Update(16.0f, 100.0f);
    EXPECT_FLOAT_EQ(explosion->GetAge(), 0.1f);
}

TEST_F(ExplosionCtrlTest, AFinishedExplosionIsDestroyedAndUncounted)
{
    controller->SetKindLimit(EXPLOSION_TERRAIN, 5);
    CTestExplosion* explosion = Explode("boom", EXPLOSION_TERRAIN, 0.0f);
    explosion->SetProperty("duration", CValue(0.5f));
    EXPECT_EQ(controller->FindKindLimit(EXPLOSION_TERRAIN)->count, 1u);
    controller->Update(16.0f, 400.0f);
    EXPECT_TRUE(Exists("boom"));
    controller->Update(16.0f, 200.0f);
    EXPECT_FALSE(Exists("boom"));
    EXPECT_EQ(controller->FindKindLimit(EXPLOSION_TERRAIN)->count, 0u);
    EXPECT_EQ(controller->GetNumExplosions(), 0u);
}

TEST_F(ExplosionCtrlTest, ADefaultModelGrowsFromOneToTenAndFadesOutWithinAQuarterSecond)
{
    controller->SetExplosionModels("CTestModel", CVector3(1, 2, 3));
    CActor* model = OnlyModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetFullName(), std::to_string(model->GetNetID()));
    CVector3 position;
    model->GetPosition(position);
    EXPECT_EQ(position, CVector3(1, 2, 3));
    const struct {
        float stepMs;
        float scale;
        uint8_t opacity;
        bool alive;
    } frames[] = {{125.0f, 5.5f, 127, true}, {125.0f, 10.0f, 0, true}, {1.0f, 10.0f, 0, false}};
    const std::string name = model->GetFullName();
    for (const auto& f : frames) {
        controller->Update(16.0f, f.stepMs);
        ASSERT_EQ(Exists(name), f.alive);
        if (!f.alive) break;
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(model->GetNode()->GetLocalScale()[axis], f.scale, 1e-4f);
        EXPECT_EQ(model->GetOpacity(), f.opacity);
    }
    EXPECT_TRUE(controller->GetModels().empty());
}

TEST_F(ExplosionCtrlTest, ModelDataOutsideItsRangeOrOfTheWrongCountIsReported)
{
    const struct {
        const char* label;
        const char* key;
        const char* text;
        const char* message;
        size_t records;
        uint8_t opacity;  // after 0.2 s
    } cases[] = {
        {"fade of three numbers", "explosionfade", "0, 1, 255", "explosionfade takes 4 parameters!", 0, 255},
        {"axis of two numbers", "explosionscaley", "0, 1", "explosionscaley takes 4 parameters!", 1, 51},
        {"opacity above the range", "explosionfade", "0, 1, 400, 400", nullptr, 1, 255},
        {"opacity below the range", "explosionfade", "0, 1, -50, -50", nullptr, 1, 0},
        {"a fade of no number", "explosionfade", "0, 0, 0, 1e39", nullptr, 1, 255},
        {"a scale of no number shrinks it to nothing", "explosionscalex", "0, 0, 1e39, 1e39", nullptr, 1, 51},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetModelDefault(c.key, c.text);
        CLogRecorder log;
        controller->SetExplosionModels("CTestModel", CVector3());
        EXPECT_EQ(log.Count(kLogError, c.message ? c.message : "parameters!"), c.message ? 1u : 0u);
        EXPECT_EQ(controller->GetModels().size(), c.records);
        CActor* model = OnlyModel();
        ASSERT_NE(model, nullptr);
        controller->Update(16.0f, 200.0f);
        EXPECT_EQ(model->GetOpacity(), c.opacity);
        for (int axis = 0; axis < 3; ++axis) EXPECT_TRUE(std::isfinite(model->GetNode()->GetLocalScale()[axis]));
        db->DestroyObjectsOfClass(CTestModelActor::kClassID, true);
        controller->Update(16.0f, 16.0f);
        EXPECT_TRUE(controller->GetModels().empty());
    }
    SetModelDefault(nullptr, nullptr);
}

TEST_F(ExplosionCtrlTest, AClassThatMakesNoActorIsReportedAndLeftNowhere)
{
    std::vector<std::string> before, after;
    db->GetObjectNames(before);
    CLogRecorder log;
    controller->SetExplosionModels("CExplosionCtrl", CVector3());
    controller->SetExplosionDebris("NoSuchDebris", CVector3());
    controller->SetExplosionParticles("CExplosionCtrl", CVector3());
    EXPECT_EQ(log.Count(kLogError, "Cannot find explosion model CExplosionCtrl !"), 1u);
    EXPECT_EQ(log.Count(kLogError, "Cannot find explosion debris NoSuchDebris !"), 1u);
    EXPECT_EQ(log.Count(kLogError, "Cannot find explosion particle system CExplosionCtrl !"), 1u);
    db->GetObjectNames(after);
    EXPECT_EQ(after, before);
}

TEST_F(ExplosionCtrlTest, AModelDestroyedElsewhereIsLetGo)
{
    controller->SetExplosionModels("CTestModel", CVector3());
    ASSERT_EQ(controller->GetModels().size(), 1u);
    db->DestroyObjectsOfClass(CTestModelActor::kClassID, true);
    controller->Update(16.0f, 16.0f);
    EXPECT_TRUE(controller->GetModels().empty());
}

TEST_F(ExplosionCtrlTest, BigBangModelsMadeAsTheMissionLoadsAreTakenWithTheIdsNewOnesWouldHave)
{
    // One model of each class per destructible that may go in a big bang.
    for (const char* name : {"first", "second", "calm"}) {
        CDestructible* destructible = MakeDestructible(name);
        destructible->SetProperty("explosionmodels", CValue("CTestModel, CTestDebris"));
        if (std::string(name) != "calm") destructible->SetProperty("bigbang", CValue(true));
    }
    controller->PrepareForPlay();
    EXPECT_EQ(controller->GetStockedModels("CTestModel"), 2u);
    EXPECT_EQ(controller->GetStockedModels("CTestDebris"), 2u);
    std::vector<CGameObject*> waiting;
    db->GetObjectListOfClass(CTestModelActor::kClassID, waiting, true);
    EXPECT_TRUE(waiting.empty()) << "made ahead, in no database";

    const uint32_t next = CGameObject::PeekNextNetID();
    controller->SetExplosionModels("CTestModel", CVector3(1, 2, 3));
    CActor* model = OnlyModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(NetIDSerial(model->GetNetID()), next);
    EXPECT_EQ(model->GetFullName(), std::to_string(next));
    CVector3 position;
    model->GetPosition(position);
    EXPECT_EQ(position, CVector3(1, 2, 3));
    EXPECT_EQ(model->GetNode()->GetParent(), nullptr) << "hung where its making hangs it: nowhere";
    EXPECT_EQ(controller->GetStockedModels("CTestModel"), 1u);
    EXPECT_EQ(controller->GetModels().size(), 1u);

    controller->ClearMissionState();
    EXPECT_EQ(controller->GetStockedModels("CTestModel"), 0u);
    EXPECT_EQ(controller->GetStockedModels("CTestDebris"), 0u);
}

TEST_F(ExplosionCtrlTest, AKindAtItsLimitLosesItsOldestExpendableExplosion)
{
    controller->SetKindLimit(EXPLOSION_SHIELD, 3);
    Explode("kept", EXPLOSION_SHIELD, 10.0f)->SetProperty("expendable", CValue(false));
    Explode("old", EXPLOSION_SHIELD, 20.0f);
    Explode("young", EXPLOSION_SHIELD, 30.0f);
    Explode("other", EXPLOSION_DEFAULT, 0.0f);
    EXPECT_EQ(controller->ApplyKindLimit(EXPLOSION_DEFAULT), 1);
    EXPECT_EQ(controller->ApplyKindLimit(EXPLOSION_SHIELD), 1);
    EXPECT_TRUE(Exists("kept"));
    EXPECT_FALSE(Exists("old"));
    EXPECT_TRUE(Exists("young"));
    EXPECT_TRUE(Exists("other"));
    EXPECT_EQ(controller->FindKindLimit(EXPLOSION_SHIELD)->count, 2u);
    // Below the limit nothing goes.
    EXPECT_EQ(controller->ApplyKindLimit(EXPLOSION_SHIELD), 1);
    EXPECT_TRUE(Exists("young"));
    // At a limit of 0 without an expendable one, nothing goes either.
    controller->SetKindLimit(EXPLOSION_SHIELD, 0);
    db->DestroyObjectByName("young");
    EXPECT_EQ(controller->ApplyKindLimit(EXPLOSION_SHIELD), 1);
    EXPECT_TRUE(Exists("kept"));
}

TEST_F(ExplosionCtrlTest, ALimitSetWhileExplosionsLiveNeverCountsBelowZero)
{
    Explode("a", EXPLOSION_BOMBLET, 0.0f);
    Explode("b", EXPLOSION_BOMBLET, 0.0f);
    controller->SetKindLimit(EXPLOSION_BOMBLET, 1);
    db->DestroyObjectByName("a");
    db->DestroyObjectByName("b");
    EXPECT_EQ(controller->FindKindLimit(EXPLOSION_BOMBLET)->count, 0u);
    Explode("c", EXPLOSION_BOMBLET, 0.0f);
    EXPECT_EQ(controller->FindKindLimit(EXPLOSION_BOMBLET)->count, 1u);
}

TEST_F(ExplosionCtrlTest, DetachablePartsBecomeTopLevelDebrisAndTheRestGoesAtTheNextUpdate)
{
    // The name counter runs on from one destruction to the next.
    const struct {
        bool selfDetaches;
        const char* wingName;
        const char* firstName;
    } cases[] = {{false, "ship-debris1", "ship-debris1"}, {true, "ship-debris2-debris3", "ship-debris2"}};
    for (const auto& c : cases) {
        const bool selfDetaches = c.selfDetaches;
        SCOPED_TRACE(selfDetaches ? "the object detaches too" : "the object stays");
        CDestructible* ship = MakeDestructible("ship");
        auto* wing = Make<CTestDebrisActor>("wing", ship);
        auto* light = Make<CTestModelActor>("light", wing);
        auto* hull = Make<CTestModelActor>("hull", ship);
        ship->SetProperty("detach", CValue(selfDetaches));
        wing->SetProperty("detach", CValue(true));
        const uint32_t lightID = light->GetNetID(), hullID = hull->GetNetID(), shipID = ship->GetNetID();
        Kill(ship);
        const std::string wingName = c.wingName;
        EXPECT_EQ(db->FindObjectByName(wingName), wing);
        EXPECT_EQ(wing->GetParent(), nullptr);
        controller->Update(16.0f, 0.0f);
        EXPECT_EQ(db->FindObjectByNetID(lightID), nullptr);
        EXPECT_EQ(db->FindObjectByNetID(hullID), nullptr);
        EXPECT_EQ(db->FindObjectByNetID(shipID) != nullptr, selfDetaches);
        EXPECT_EQ(db->FindObjectByName(wingName), wing);
        EXPECT_TRUE(Exists(c.firstName));
        EXPECT_EQ(Exists("ship"), false);
        db->DestroyObjectsOfClass(CActor::kClassID, true);
    }
}

TEST_F(ExplosionCtrlTest, DebrisIsThrownSpunFadedAndRemovedByTheSimpleMover)
{
    std::vector<CActor*> pieces;
    for (int i = 0; i < 20; ++i) controller->SetExplosionDebris("CTestDebris", CVector3(0, 0, 100));
    std::vector<CGameObject*> objects;
    db->GetObjectListOfClass(CTestDebrisActor::kClassID, objects, true);
    ASSERT_EQ(objects.size(), 20u);
    float fastest = 0.0f, fastestSpin = 0.0f;
    for (CGameObject* object : objects) {
        auto* piece = dynamic_cast<CActor*>(object);
        pieces.push_back(piece);
        const float speed = piece->GetVelocity().Length();
        EXPECT_LE(speed, 500.0f);
        fastest = std::max(fastest, speed);
        const CSimpleMoveCtrl::MoveRecord* record = mover->FindMoveRecord(piece);
        ASSERT_NE(record, nullptr);
        for (float rate : {record->rotationRates.x, record->rotationRates.y, record->rotationRates.z}) {
            EXPECT_GE(rate, 0.0f);
            EXPECT_LE(rate, 200.0f);
            fastestSpin = std::max(fastestSpin, rate);
        }
        EXPECT_FLOAT_EQ(record->lifetime, 5.0f);
        EXPECT_FLOAT_EQ(record->fadeStart, 3.0f);
        EXPECT_FLOAT_EQ(record->fadeTime, 2.0f);
    }
    // Twenty throws spread over the range.
    EXPECT_GT(fastest, 250.0f);
    EXPECT_GT(fastestSpin, 100.0f);
    for (int frame = 0; frame < 40; ++frame) mover->Update(100.0f, 100.0f);
    EXPECT_EQ(pieces[0]->GetOpacity(), 127);
    for (int frame = 0; frame < 11; ++frame) mover->Update(100.0f, 100.0f);
    objects.clear();
    db->GetObjectListOfClass(CTestDebrisActor::kClassID, objects, true);
    EXPECT_TRUE(objects.empty());
}

TEST_F(ExplosionCtrlTest, DetachedPartsFlyUnlessTheyAreToStay)
{
    CDestructible* ship = MakeDestructible("ship");
    auto* wing = Make<CTestDebrisActor>("wing", ship);
    auto* mast = Make<CTestDebrisActor>("mast", ship);
    wing->SetProperty("detach", CValue(true));
    mast->SetProperty("detach", CValue(true));
    mast->SetProperty("nomoveafterexplosion", CValue(true));
    ship->SetProperty("debrislifetime", CValue(9.0f));
    // A throw of no number throws nothing.
    ship->SetProperty("debrisspeed", CValue(std::nanf("")));
    Kill(ship);
    const CSimpleMoveCtrl::MoveRecord* record = mover->FindMoveRecord(wing);
    ASSERT_NE(record, nullptr);
    EXPECT_FLOAT_EQ(record->lifetime, 9.0f);
    EXPECT_EQ(wing->GetVelocity(), CVector3(0, 0, 0));
    EXPECT_EQ(mover->FindMoveRecord(mast), nullptr);
    EXPECT_EQ(mast->GetParent(), nullptr);
}

TEST_F(ExplosionCtrlTest, DebrisRotationIsKeptInRadiansAndShownInDegrees)
{
    EXPECT_FLOAT_EQ(controller->GetProperty("debrisrotation").AsFloat(), 200.0f);
    controller->SetProperty("debrisrotation", CValue(90.0f));
    EXPECT_NEAR(controller->GetProperty("debrisrotation").AsFloat(), 90.0f, 1e-4f);
    EXPECT_EQ(controller->GetProperty("maxsmoketrails").AsULong(), 8u);
    EXPECT_FLOAT_EQ(controller->GetProperty("debrisspeed").AsFloat(), 500.0f);
}

}  // namespace
