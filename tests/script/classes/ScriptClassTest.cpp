#include <gtest/gtest.h>

#include "craft/Craft.h"
#include "craft/TractorBeam.h"
#include "craft/Turret.h"
#include "engine3d/SGGameObject.h"
#include "god/Actor.h"
#include "god/Camera.h"
#include "script/classes/StdScriptObject.h"
#include "weapons/AntiBombletTurret.h"
#include "weapons/Component.h"
#include "weapons/Destructible.h"
#include "weapons/Explosion.h"
#include "ClassesTestSupport.h"

namespace {

constexpr const char* kShips =
    "class CShip CActor\n"
    "var transparency uint32 100\n"
    "var affiliation text hostile\n"
    "var label text \"plain ship\"\n"
    "var speed float 10\n"
    "class CFighter CShip\n"
    "var transparency uint32 50\n"
    "var speed float 20\n"
    "class CTower CDestructible\n"
    "var hullmaxhitpoints float 250\n"
    "class CHatch CComponent\n"
    "class CFireball CExplosion\n"
    "var duration float 2\n"
    "var xexpansion float 3\n";

struct ScriptClassTest : MetabaseFixture {
    void SetUp() override
    {
        MetabaseFixture::SetUp();
        WriteLibrary("ships.pak", kShips);
        ASSERT_EQ(Load("ships.pak"), 0);
        ASSERT_EQ(IDOf("CShip"), 226000u);
        ASSERT_EQ(IDOf("CFighter"), 226001u);
        ASSERT_EQ(IDOf("CTower"), 226002u);
        ASSERT_EQ(IDOf("CHatch"), 226003u);
        ASSERT_EQ(IDOf("CFireball"), 226004u);
    }
};

TEST_F(ScriptClassTest, ObjectsAnswerTheDerivedClassAlongItsChain)
{
    CZOVObject* object = Create("CFighter", "f1");
    auto* fighter = dynamic_cast<CStdScriptObject<CActor>*>(object);
    ASSERT_NE(fighter, nullptr);
    EXPECT_EQ(db->FindObjectByName("f1"), fighter);
    EXPECT_EQ(fighter->GetClassID(), 226001u);
    EXPECT_EQ(fighter->GetDispatchName(), "CFighter");
    EXPECT_EQ(fighter->GetClass(), metabase->FindScriptClass("cfighter"));
    for (uint32_t id : {226001u, 226000u, CActor::kClassID, CSGGameObject::kClassID, CGameObject::kClassID})
        EXPECT_TRUE(fighter->IsKindOf(id)) << id;
    for (uint32_t id : {226002u, CCamera::kClassID, 16019u, 13u, 0u}) EXPECT_FALSE(fighter->IsKindOf(id)) << id;
    CPropertyMap info;
    fighter->GetDebugInfo(info);
    EXPECT_TRUE(info["ScriptClass"].AsBool());
    EXPECT_EQ(info["Class"].ToString(), "CFighter");

    // An object the database does not hold, cleaned up as the database
    // cleans up what it releases.
    CZOVObject* loose = GetClassManager()->CreateObjectByName("CFighter", nullptr);
    auto* ship = dynamic_cast<CStdScriptObject<CActor>*>(loose);
    ASSERT_NE(ship, nullptr);
    ship->Cleanup();
    EXPECT_EQ(ship->GetClassID(), 0u);
    EXPECT_EQ(ship->GetDispatchName(), "");
    for (uint32_t id : {226001u, 226000u, CActor::kClassID, 0u}) EXPECT_FALSE(ship->IsKindOf(id)) << id;
    GetClassManager()->DestroyObject(loose);
}

TEST_F(ScriptClassTest, ClassesOverTheDestructibleAndTheComponentMakeTheirKinds)
{
    auto* tower = dynamic_cast<CStdScriptObject<CDestructible>*>(Create("CTower", "t1"));
    ASSERT_NE(tower, nullptr);
    for (uint32_t id : {226002u, CDestructible::kClassID, CActor::kClassID, CGameObject::kClassID})
        EXPECT_TRUE(tower->IsKindOf(id)) << id;
    EXPECT_FALSE(tower->IsKindOf(226000u));
    EXPECT_FLOAT_EQ(tower->GetHullMaxHitPoints(), 250.0f);

    auto* hatch = dynamic_cast<CStdScriptObject<CComponent>*>(Create("CHatch", "h1"));
    ASSERT_NE(hatch, nullptr);
    for (uint32_t id : {226003u, CComponent::kClassID, CDestructible::kClassID, CActor::kClassID})
        EXPECT_TRUE(hatch->IsKindOf(id)) << id;
}

TEST_F(ScriptClassTest, AClassOverTheCraftMakesCraftsThatTakeItsDefaults)
{
    WriteLibrary("crafts.pak", "class CGunship CCraft\nvar craftcollisionvelmult float 0.5\n");
    ASSERT_EQ(Load("crafts.pak"), 0);
    auto* gunship = dynamic_cast<CStdScriptObject<CCraft>*>(Create("CGunship", "g1"));
    ASSERT_NE(gunship, nullptr);
    for (uint32_t id : {IDOf("CGunship"), CCraft::kClassID, CDestructible::kClassID, CActor::kClassID})
        EXPECT_TRUE(gunship->IsKindOf(id)) << id;
    EXPECT_FLOAT_EQ(gunship->GetCollisionValue(CCraft::kCraftCollisionVelMult), 0.5f);
}

TEST_F(ScriptClassTest, AClassOverTheTurretMakesTurretsOfTheTurretAndActorKinds)
{
    WriteLibrary("turrets.pak", "class CFlak CTurret\nvar firingradius float 7\n");
    ASSERT_EQ(Load("turrets.pak"), 0);
    auto* flak = dynamic_cast<CStdScriptObject<CTurret>*>(Create("CFlak", "flak1"));
    ASSERT_NE(flak, nullptr);
    for (uint32_t id : {IDOf("CFlak"), CTurret::kClassID, CActor::kClassID, CGameObject::kClassID})
        EXPECT_TRUE(flak->IsKindOf(id)) << id;
    EXPECT_FALSE(flak->IsKindOf(CDestructible::kClassID));
    EXPECT_FLOAT_EQ(flak->GetProperty("firingradius").AsFloat(), 7.0f);
}

TEST_F(ScriptClassTest, AClassOverTheAntiBombletTurretMakesTurretsOfItsAndTheActorsKinds)
{
    WriteLibrary("flak.pak", "class CBombletFlak CAntiBombletTurret\nvar timefiring float 2\n");
    ASSERT_EQ(Load("flak.pak"), 0);
    auto* flak = dynamic_cast<CStdScriptObject<CAntiBombletTurret>*>(Create("CBombletFlak", "flak1"));
    ASSERT_NE(flak, nullptr);
    for (uint32_t id : {IDOf("CBombletFlak"), CAntiBombletTurret::kClassID, CActor::kClassID, CGameObject::kClassID})
        EXPECT_TRUE(flak->IsKindOf(id)) << id;
    EXPECT_FALSE(flak->IsKindOf(CTurret::kClassID));
    EXPECT_FLOAT_EQ(flak->GetProperty("timefiring").AsFloat(), 2.0f);
}

TEST_F(ScriptClassTest, AClassOverTheTractorBeamMakesBeamsOfTheBeamAndActorKinds)
{
    WriteLibrary("beams.pak", "class CHoldingBeam CTractorBeam\nvar range float 80\n");
    ASSERT_EQ(Load("beams.pak"), 0);
    auto* beam = dynamic_cast<CStdScriptObject<CTractorBeam>*>(Create("CHoldingBeam", "hold1"));
    ASSERT_NE(beam, nullptr);
    for (uint32_t id : {IDOf("CHoldingBeam"), CTractorBeam::kClassID, CActor::kClassID, CGameObject::kClassID})
        EXPECT_TRUE(beam->IsKindOf(id)) << id;
    EXPECT_FALSE(beam->IsKindOf(CTurret::kClassID));
    EXPECT_FLOAT_EQ(beam->GetProperty("range").AsFloat(), 80.0f);
}

TEST_F(ScriptClassTest, AClassOverTheExplosionMakesExplosionsThatTakeItsDefaults)
{
    auto* fireball = dynamic_cast<CStdScriptObject<CExplosion>*>(Create("CFireball", "boom"));
    ASSERT_NE(fireball, nullptr);
    for (uint32_t id : {226004u, CExplosion::kClassID, CActor::kClassID, CGameObject::kClassID})
        EXPECT_TRUE(fireball->IsKindOf(id)) << id;
    EXPECT_NEAR(fireball->GetProperty("xexpansion").AsFloat(), 3.0f, 0.01f);
    EXPECT_TRUE(fireball->Update(1900.0f));
    EXPECT_FALSE(fireball->Update(200.0f));  // its class's 2 s, not the default 5 s
}

TEST_F(ScriptClassTest, DefaultsComeFromTheChainAndBuiltInsAreWrittenIntoEachObject)
{
    auto* fighter = dynamic_cast<CActor*>(Create("CFighter", "f1"));
    auto* ship = dynamic_cast<CActor*>(Create("CShip", "s1"));
    ASSERT_NE(fighter, nullptr);
    ASSERT_NE(ship, nullptr);
    // Built-in properties: written into the objects, the derived default winning.
    EXPECT_EQ(fighter->GetProperty("transparency").AsULong(), 50u);
    EXPECT_EQ(ship->GetProperty("transparency").AsULong(), 100u);
    EXPECT_EQ(fighter->GetAffiliation(), kAffiliationHostile);
    // The others are answered from the class, not copied.
    EXPECT_FLOAT_EQ(fighter->GetProperty("speed").AsFloat(), 20.0f);
    EXPECT_FLOAT_EQ(ship->GetProperty("speed").AsFloat(), 10.0f);
    EXPECT_EQ(fighter->GetProperty("label").ToString(), "plain ship");
    metabase->FindScriptClass("CFighter")->SetProperty("label", CValue("renamed"));
    EXPECT_EQ(fighter->GetProperty("label").ToString(), "renamed");
    EXPECT_EQ(ship->GetProperty("label").ToString(), "plain ship");
    // A class's own defaults: the chain, root first.
    CScriptClass* fighterClass = metabase->FindScriptClass("CFighter");
    EXPECT_FALSE(fighterClass->IsStale());
    EXPECT_FLOAT_EQ(fighterClass->GetProperty("speed").AsFloat(), 20.0f);
    EXPECT_EQ(fighterClass->GetProperty("affiliation").ToString(), "hostile");
}

TEST_F(ScriptClassTest, ClassesThatReachNoScriptableNativeClassCreateNothing)
{
    WriteLibrary("lost.pak", "class CLost CNowhere\nclass CCam CCamera\n");
    ASSERT_EQ(Load("lost.pak"), 0);
    EXPECT_EQ(GetClassManager()->CreateObjectByName("CLost", nullptr), nullptr);
    CScriptClass* shipClass = metabase->FindScriptClass("CShip");
    EXPECT_EQ(shipClass->Instantiate(CCamera::kClassID), nullptr);  // outside the table
    EXPECT_EQ(shipClass->Instantiate(0), nullptr);
    EXPECT_EQ(metabase->FindScriptClass("CLost")->Rebind(), 0);
}

// An object whose name is taken would be held by nobody: the class destroys
// it and the creator is told the creation failed.
TEST_F(ScriptClassTest, AnActorWhoseClassNamesA3dSoundItemStartsItAttachedToItself)
{
    ClassCatalogs catalogs(host, "hum,,hum,0,1,0,100,2,0,0,0,0\n");
    WriteLibrary("sounds.pak", "class CHummer CActor\nvar 3dsounditem text HUM\n"
                               "class CLoudHummer CHummer\n"
                               "class CSilent CActor\n"
                               "class CNoItem CActor\nvar 3dsounditem text NOSUCH\n"
                               "class CHummingTower CDestructible\nvar 3dsounditem text HUM\n"
                               "class CHummingBox CSGGameObject\nvar 3dsounditem text HUM\n");
    ASSERT_EQ(Load("sounds.pak"), 0);
    CZOVObject* hummer = Create("CHummer", "h1");
    CZOVObject* loud = Create("CLoudHummer", "h2");
    CZOVObject* tower = Create("CHummingTower", "t1");
    ASSERT_NE(hummer, nullptr);
    ASSERT_NE(loud, nullptr);
    ASSERT_NE(tower, nullptr);
    EXPECT_NE(Create("CSilent", "s1"), nullptr);
    EXPECT_NE(Create("CNoItem", "n1"), nullptr);  // an unknown item leaves it silent
    EXPECT_NE(Create("CHummingBox", "b1"), nullptr);  // no actor, no sound
    const std::vector<CAttachRecorder::SAttached>& attached = catalogs.sounds.attached;
    ASSERT_EQ(attached.size(), 3u);
    const CZOVObject* expected[] = {hummer, loud, tower};
    for (size_t i = 0; i < attached.size(); ++i) {
        EXPECT_EQ(attached[i].name, "hum.vbx");
        EXPECT_EQ(static_cast<CZOVObject*>(attached[i].object), expected[i]);
        EXPECT_EQ(attached[i].distance, 500.0f);
    }
    // Without "CatalogMgr" the object is made without sound.
    catalogs.Close();
    EXPECT_NE(Create("CHummer", "h3"), nullptr);
    EXPECT_EQ(attached.size(), 3u);
}

TEST_F(ScriptClassTest, ObjectTheDatabaseRefusesIsDestroyed)
{
    CZOVObject* first = Create("CShip", "dup");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Create("CShip", "dup"), nullptr);
    EXPECT_EQ(Create("CFighter", "DUP"), nullptr);
    EXPECT_EQ(db->FindObjectByName("dup"), first);
    std::vector<CGameObject*> objects;
    db->GetObjectListOfClass(226000, objects, true);
    EXPECT_EQ(objects.size(), 1u);
}

TEST_F(ScriptClassTest, ClosingTheMetabaseTakesTheClassesAndTheirObjects)
{
    ASSERT_NE(Create("CFighter", "f1"), nullptr);
    metabase->Close();
    EXPECT_EQ(db->FindObjectByName("f1"), nullptr);
    EXPECT_EQ(GetClassManager()->FindFactoryByName("CFighter"), nullptr);
    EXPECT_EQ(metabase->FindClass("CActor"), nullptr);
    // The native class object no longer points at deleted information.
    auto* actorClass = dynamic_cast<CGameObjectClass*>(GetClassManager()->FindFactory(CActor::kClassID));
    ASSERT_NE(actorClass, nullptr);
    EXPECT_EQ(actorClass->GetClassInfo(), nullptr);
}

}  // namespace
