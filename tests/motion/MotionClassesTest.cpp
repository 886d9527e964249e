#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/Factory.h"
#include "motion/BarrelRollCtrl.h"
#include "motion/BoatCtrl.h"
#include "motion/FlightModelPYCtrl.h"
#include "motion/TerrainDriveCtrl.h"
#include "support/MotionTestSupport.h"
#include "motion/PlayerFlightModel.h"

namespace {

using MotionClasses = MotionFixture;

// One row of a class table. A row without categories has no class record:
// the database knows its name and base, but nothing makes one.
struct SClassRow {
    const char* name;
    uint32_t id;
    uint32_t base;  // 0: no game-object class
    std::vector<uint32_t> kinds;
    std::set<std::string> categories;
};

// Each row made by name and by ID, answering its ID and the kind tests along
// its chain, registered under its base with exactly its categories.
void ExpectClassTable(CGameObjectDB* db, const std::vector<SClassRow>& rows)
{
    CClassManager* classes = GetClassManager();
    for (const SClassRow& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.base) {
            EXPECT_EQ(db->GetBaseClassID(row.id), row.base);
            EXPECT_EQ(db->GetClassIDByName(row.name), row.id);
        }
        CFactory* factory = classes->FindFactoryByName(row.name);
        if (row.categories.empty()) {
            EXPECT_EQ(factory, nullptr);
            EXPECT_EQ(classes->CreateObjectByName(row.name, nullptr), nullptr);
            continue;
        }
        ASSERT_NE(factory, nullptr);
        EXPECT_EQ(factory, classes->FindFactory(row.id));
        const std::set<std::string> categories(factory->GetCategories()->begin(), factory->GetCategories()->end());
        EXPECT_EQ(categories, row.categories);
        for (CZOVObject* object :
             {classes->CreateObjectByName(row.name, nullptr), classes->CreateObject(row.id, nullptr)}) {
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->GetClassID(), row.id);
            EXPECT_TRUE(object->IsKindOf(row.id));
            for (uint32_t kind : row.kinds) EXPECT_TRUE(object->IsKindOf(kind)) << kind;
            factory->DestroyObject(object);
        }
    }
}

const std::set<std::string> kBind = {"gobclass", "bindcontroller"};

TEST_F(MotionClasses, FlightModelBaseIsKnownToTheDatabaseButNotCreatable)
{
    EXPECT_EQ(GetClassManager()->CreateObjectByName("CFlightModel", nullptr), nullptr);
    EXPECT_EQ(GetClassManager()->FindFactory(CFlightModel::kClassID), nullptr);
    EXPECT_EQ(db->GetBaseClassID(CFlightModel::kClassID), 16014u);
    EXPECT_EQ(db->GetClassIDByName("CFlightModel"), CFlightModel::kClassID);
}

// The camera controllers, the player's flight model and the AI variants of
// one class table: each made by name and by ID, answering its ID and the
// kind tests along its chain, registered under its base with exactly its
// categories.
TEST_F(MotionClasses, TheCameraAndAIControllerTableIsCreatedByNameAndByIDWithItsCategories)
{
    ExpectClassTable(db, {
        {"CAbstractOrbitCtrl", 21015, 16014, {16014}, {"gobclass"}},
        {"CChaseCtrl", 21000, 16014, {16014}, kBind},
        {"CMouseRotateCtrl", 21016, 16014, {16014}, {"gobclass", "bindcontroller", "dispatchmethods"}},
        {"CPlayerFlightModel", 21041, 21009, {21009, 21022, 16014}, kBind},
        {"CShakeCtrl", 21023, 16014, {16014}, kBind},
        {"CTerrainDriveAICtrl", 21025, 21024, {21024, 21022, 16014}, kBind},
        {"CTrackCtrl", 21005, 16014, {16014}, kBind},
        {"CTrackTerrainCtrl", 21033, 21005, {21005, 16014}, kBind},
        {"CTurretAICtrl", 21029, 21028, {21028, 21022, 16014}, kBind},
        {"CYawAndZAICtrl", 21031, 21030, {21030, 21022, 16014}, kBind},
        {"CYawAndZCtrl", 21030, 21022, {21022, 16014}, kBind},
        {"CThrustMaster", 21039, 0x0F000002, {0x0F000002}, {"gobclass"}},
    });
}

TEST_F(MotionClasses, AIVariantAnswersItsOwnIDWithTheBaseSettings)
{
    auto* ai = Create<CFlightModelPYAICtrl>("CFlightModelPYAICtrl", "ai_fm");
    CFlightModelPYCtrl plain;
    EXPECT_EQ(ai->GetClassID(), 21010u);
    EXPECT_FALSE(ai->IsKindOf(CPlayerFlightModel::kClassID));
    EXPECT_EQ(ai->GetCaps(), 0x2000u);
    EXPECT_EQ(plain.GetCaps(), 0x2008u);
    EXPECT_EQ(ai->GetInputEventMask(), 0u);
    EXPECT_EQ(ai->GetMaxVelocity(), plain.GetMaxVelocity());
    EXPECT_EQ(ai->GetThrottleTarget(), 1.0f);
    EXPECT_EQ(ai->GetAngularFriction(), 4.0f);
    EXPECT_TRUE(ai->IsAutoLevel());
    EXPECT_EQ(ai->GetUpdatePriority(), 200u);
    CValue flag;
    ai->GetBuiltinProperty("usezaxisrotforroll", flag);
    EXPECT_TRUE(flag.AsBool());
    EXPECT_EQ(&ai->GetBuiltinPropertyNames(), &plain.GetBuiltinPropertyNames());

    // Fed by a virtual joystick, it flies like its base.
    CActor* actor = MakeActor("drone");
    ai->SetActor(actor);
    TestStick stick = Stick(0.2f, 0.1f, 1.0f, 0.3f);
    ai->OnJoystickEvent(stick, nullptr);
    EXPECT_EQ(ai->GetRollInput(), -0.3f);
    ai->Update(16.0f, 100.0f);
    EXPECT_GT(actor->GetVelocity().Length(), 0.0f);
}

TEST_F(MotionClasses, TheFirstControllerUnitTableIsRegisteredWhole)
{
    const std::vector<SClassRow> rows = {
        {"CBarrelRollCtrl", 21037, 0x0F000002, {21037, 0x0F000002}, {"gobclass"}},
        {"CBoatCtrl", 21035, 21022, {21035, 21022, 16014}, kBind},
        {"CBoatAICtrl", 21036, 21035, {21036, 21035, 21022, 16014}, kBind},
        {"CChaseTerrainCtrl", 21034, 21000, {21034, 21000, 16014}, kBind},
        {"CFlightModel", 21022, 16014, {}, {}},
        {"CFlightModelPYCtrl", 21009, 21022, {21009, 21022, 16014}, kBind},
        {"CFlightModelPYAICtrl", 21010, 21009, {21010, 21009, 21022, 16014}, kBind},
        {"CFlightInfoGenerator", 21008, 0, {21008}, {"resource"}},
        {"CFreeMoveCtrl", 21017, 16014, {21017, 16014}, {"gobclass"}},
        {"CGlueCtrl", 21020, 16014, {21020, 16014}, {"gobclass"}},
        {"CMineCtrl", 21040, 21022, {21040, 21022, 16014}, kBind},
        {"CMouseMoveCtrl", 21018, 16014, {21018, 16014}, {"gobclass", "bindcontroller", "dispatchmethods"}},
        {"CMovingOrbitCtrl", 21026, 16014, {21026, 16014}, kBind},
        {"CMovingOrbitTerrainCtrl", 21032, 21026, {21032, 21026, 16014}, kBind},
        {"CTerrainDriveCtrl", 21024, 21022, {21024, 21022, 16014}, kBind},
        {"CTurretCtrl", 21028, 21022, {21028, 21022, 16014}, kBind},
    };
    ExpectClassTable(db, rows);
    // The hover model belongs to the other table.
    for (const SClassRow& row : rows) {
        if (row.categories.empty()) continue;
        CZOVObject* object = GetClassManager()->CreateObject(row.id, nullptr);
        ASSERT_NE(object, nullptr) << row.name;
        EXPECT_FALSE(object->IsKindOf(21030)) << row.name;
        GetClassManager()->FindFactory(row.id)->DestroyObject(object);
    }
}

TEST_F(MotionClasses, GroundAndWaterAIVariantsKeepTheBaseSettingsAndHookNoPad)
{
    auto* boatAI = Create<CBoatAICtrl>("CBoatAICtrl", "boat_ai");
    CBoatCtrl boat;
    EXPECT_EQ(boatAI->GetClassID(), 21036u);
    EXPECT_FALSE(boatAI->IsKindOf(CTerrainDriveCtrl::kClassID));
    EXPECT_EQ(boatAI->GetCaps(), 0x2000u);
    EXPECT_EQ(boat.GetCaps(), 0x2008u);
    EXPECT_EQ(boatAI->GetInputEventMask(), 0u);
    EXPECT_EQ(boatAI->GetUpdatePriority(), 200u);
    EXPECT_EQ(boatAI->GetCruiseSpeed(), boat.GetCruiseSpeed());
    EXPECT_EQ(boatAI->GetYawRate(), boat.GetYawRate());
    EXPECT_EQ(boatAI->GetOffsetVelocity(), boat.GetOffsetVelocity());
    EXPECT_EQ(&boatAI->GetBuiltinPropertyNames(), &boat.GetBuiltinPropertyNames());

    auto* driveAI = Create<CTerrainDriveAICtrl>("CTerrainDriveAICtrl", "drive_ai");
    CTerrainDriveCtrl drive;
    EXPECT_EQ(driveAI->GetClassID(), 21025u);
    EXPECT_TRUE(driveAI->IsKindOf(CTerrainDriveCtrl::kClassID));
    EXPECT_EQ(db->GetBaseClassID(21025), 21024u);
    EXPECT_EQ(driveAI->GetCaps(), 0x2000u);
    EXPECT_EQ(drive.GetCaps(), 0x2008u);
    EXPECT_EQ(driveAI->GetInputEventMask(), 0u);
    EXPECT_EQ(driveAI->GetMaxVelocity(), drive.GetMaxVelocity());
    EXPECT_EQ(driveAI->GetYawRate(), drive.GetYawRate());
    EXPECT_EQ(driveAI->UsesTerrainNormals(), drive.UsesTerrainNormals());
    EXPECT_EQ(driveAI->GetTiltBlend(), 1.0f);
    EXPECT_EQ(&driveAI->GetBuiltinPropertyNames(), &drive.GetBuiltinPropertyNames());

    auto* roller = Create<CBarrelRollCtrl>("CBarrelRollCtrl", "_barrelrollctrl");
    EXPECT_EQ(roller->GetUpdatePriority(), 250u);
    EXPECT_EQ(roller->GetCaps(), 0x2000u);
}

TEST_F(MotionClasses, FlightInfoGivesTheGroundAndWaterModelsTheirValues)
{
    LoadPack({{"tank.flt", "maxvelocity = 20\r\nyawrate = 45\r\noffsetheight = 2\r\noffsetvariance = 0\r\n"
                           "offsetvelocity = 3\r\nallowedupangle = 30\r\nalloweddownangle = 20\r\n"
                           "useterrainnormals = 0\r\n"}});
    CTerrainDriveCtrl drive;
    EXPECT_EQ(drive.SetFlightInfo(Info("tank.flt")), 0);
    EXPECT_EQ(drive.GetMaxVelocity(), 20.0f);
    EXPECT_FLOAT_EQ(drive.GetYawRate(), Deg(45));
    EXPECT_EQ(drive.GetBaseOffset(), 2.0f);
    EXPECT_EQ(drive.GetCurrentOffset(), 2.0f);  // drawn without variance
    EXPECT_EQ(drive.GetTargetOffset(), 2.0f);
    EXPECT_FLOAT_EQ(drive.GetAllowedUpAngle(), Deg(30));
    EXPECT_FLOAT_EQ(drive.GetAllowedDownAngle(), Deg(20));
    EXPECT_FALSE(drive.UsesTerrainNormals());
    EXPECT_EQ(drive.GetFlightInfo(), Info("tank.flt"));

    CBoatCtrl boat;
    EXPECT_EQ(boat.SetFlightInfo(Info("tank.flt")), 0);
    EXPECT_EQ(boat.GetCruiseSpeed(), 20.0f);
    EXPECT_FLOAT_EQ(boat.GetYawRate(), Deg(45));
    EXPECT_EQ(boat.GetBaseOffset(), 2.0f);
    EXPECT_EQ(boat.GetOffsetVelocity(), 3.0f);
    EXPECT_EQ(boat.GetCurrentOffset(), 0.0f);  // drawn on the first step
}

}  // namespace
