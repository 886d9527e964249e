// The craft itself: its defaults and names, positions, terrain cache,
// explosion and built-in properties.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/Factory.h"
#include "craft/Craft.h"
#include "engine3d/WorldNode.h"
#include "god/GameObjectClass.h"
#include "support/CraftFixture.h"
#include "support/LogRecorder.h"
#include "weapons/Explosion.h"

namespace {

// An explosion standing in the world through a bare node, so that its
// placement shows.
class CPlacedExplosion : public CExplosion {
public:
    static constexpr uint32_t kClassID = 99141;
    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CExplosion::IsKindOf(classID); }
    void OnCreate() override
    {
        CExplosion::OnCreate();
        if (!GetNode()) SetNode(new CWorldNode());
    }
};

void EnlistPlacedExplosion()
{
    static CStdGameObjectClass<CPlacedExplosion, CPlacedExplosion::kClassID, CExplosion> explosionClass(
        "CPlacedExplosion", "CExplosion");
    static CGameObjectClassLink explosionLink(CExplosion::kClassID, CPlacedExplosion::kClassID, "CPlacedExplosion");
    static CFactoryCategoryTag explosionTag(explosionClass, "GOBClass");
}

class CraftTest : public CraftFixture {
protected:
    void SetUp() override
    {
        EnlistPlacedExplosion();
        CraftFixture::SetUp();
    }
    static CValue Get(CGameObject* object, const std::string& key) { return object->GetProperty(key); }
    static void Set(CGameObject* object, const std::string& key, const CValue& value)
    {
        object->SetProperty(key, value);
    }
    CScenegraph* AddGround(float height)
    {
        CScenegraph* ground = AddScenegraph(
            "ground", collisionfixture::MakeGridMeshNode(-500, -500, 1000, 4, height,
                                                         kMeshNodeCollidable | kMeshNodeHeightProbes));
        SetFlag(ground, "terrain", true);
        return ground;
    }
};

void ExpectVector(const CVector3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

void ExpectRow(const CMatrix3& m, int row, float x, float y, float z)
{
    EXPECT_NEAR(m.m[row][0], x, 1e-5f) << "row " << row;
    EXPECT_NEAR(m.m[row][1], y, 1e-5f) << "row " << row;
    EXPECT_NEAR(m.m[row][2], z, 1e-5f) << "row " << row;
}

TEST_F(CraftTest, AFreshCraftHasItsDefaults)
{
    CCraft* craft = AddCraft("fresh");
    EXPECT_EQ(craft->GetMovementMode(), CCraft::kModeNormal);
    EXPECT_EQ(craft->GetSelectedSecondary(), 1);
    EXPECT_EQ(craft->GetExplosionClassID(), 0u);
    EXPECT_FALSE(craft->HasExplosion());
    EXPECT_EQ(craft->GetCollisionFlags(), kActorCollider | kActorCollidee | kActorTerrainCollisionOff);
    EXPECT_EQ(Get(craft, "flightmodel").ToString(), "NONE");
    EXPECT_EQ(Get(craft, "explosion").ToString(), "");
    EXPECT_EQ(Get(craft, "defaultzenthdata").ToString(), "NULL");
    EXPECT_EQ(craft->GetDestructibleKind(), 0);
    EXPECT_STREQ(craft->GetHitItemKey(), "objecthititem");
    EXPECT_STREQ(craft->GetScrapeItemKey(), "objectscrapeitem");
    EXPECT_STREQ(craft->GetExplosionClassKey(), "explosionclass");
    const std::pair<const char*, float> values[] = {
        {"minterraindamage", 15.0f},          {"maxterraindamage", 45.0f},
        {"terraindeathangle", 45.0f},         {"terraindoubledamagevelocity", 100.0f},
        {"terrainhalfdamagevelocity", 60.0f}, {"terrainreflectionfactor", 0.2f},
        {"craftcollisionkillangle", 45.0f},   {"craftcollisionkilldamage", 150.0f},
        {"smallcraftcollisionkilldamage", 75.0f}, {"minlargecraftdamage", 25.0f},
        {"maxlargecraftdamage", 125.0f},      {"minsmallcraftdamage", 5.0f},
        {"maxsmallcraftdamage", 25.0f},       {"crafthalfdamagevelocity", 60.0f},
        {"craftdoubledamagevelocity", 120.0f}, {"craftreflectionfactor", 0.2f},
        {"craftcollisionvelmult", 0.8f},      {"terraincollisionvelmult", 0.8f},
        {"avoidlookaheadtime", 1.0f},
    };
    for (const auto& [key, value] : values) EXPECT_NEAR(Get(craft, key).AsFloat(), value, 1e-4f) << key;
    EXPECT_FLOAT_EQ(craft->GetCollisionValue(CCraft::kTerrainDeathAngle), 0.7853982f);
    for (const char* key : {"wateravoider", "airavoider", "useworldpositionforcenter"})
        EXPECT_FALSE(Get(craft, key).AsBool()) << key;
}

TEST_F(CraftTest, ItsNamesAreItsOwnThenTheDestructiblesThenTheTargeters)
{
    CCraft* craft = AddCraft("named");
    CPropertyNameSet expected;
    for (const char* name :
         {"explosion", "minterraindamage", "maxterraindamage", "terraindeathangle", "velocitymag",
          "terraindoubledamagevelocity", "terrainhalfdamagevelocity", "terrainreflectionfactor",
          "craftcollisionkillangle", "craftcollisionkilldamage", "smallcraftcollisionkilldamage",
          "minlargecraftdamage", "maxlargecraftdamage", "minsmallcraftdamage", "maxsmallcraftdamage",
          "crafthalfdamagevelocity", "craftdoubledamagevelocity", "craftreflectionfactor", "flightmodel",
          "craftcollisionvelmult", "terraincollisionvelmult", "defaultzenthdata", "collisionstrategy",
          "coalesceclass", "coalesceerrorclass", "coalesceerrorduration", "coalescesounds",
          "meditationcompletesound", "wateravoider", "airavoider", "avoidlookaheadtime", "lightningexplosion",
          "useworldpositionforcenter"})
        expected.insert(name);
    ASSERT_EQ(expected.size(), 33u);
    CDestructible::AddBuiltinPropertyNames(expected);
    std::vector<std::string> targeter;
    CTargeter::GetTargeterPropertyNames(targeter);
    for (const std::string& name : targeter) expected.insert(name);
    EXPECT_EQ(craft->GetBuiltinPropertyNames(), expected);

    // The listing holds the craft's values and the bases'.
    CPropertyMap listed;
    craft->GetBuiltinProperties(listed);
    for (const char* key : {"explosion", "terraindeathangle", "flightmodel", "lightningexplosion",
                            "hullhitpoints", "maxtargetdistance"})
        EXPECT_EQ(listed.count(key), 1u) << key;
    EXPECT_EQ(listed.count("defaultzenthdata"), 0u);  // no power host
    EXPECT_EQ(listed.count("collisionstrategy"), 0u);  // none installed
}

TEST_F(CraftTest, PropertiesAreClampedConvertedOrIgnored)
{
    struct SCase {
        const char* key;
        CValue value;
        float expected;
    };
    const SCase cases[] = {
        {"craftcollisionvelmult", CValue(1.7f), 1.0f},
        {"craftcollisionvelmult", CValue(-0.2f), 0.0f},
        {"terraincollisionvelmult", CValue(0.3f), 0.3f},
        {"avoidlookaheadtime", CValue(0.0f), 1.0f},
        {"avoidlookaheadtime", CValue(-1.0f), 1.0f},
        {"avoidlookaheadtime", CValue(2.5f), 2.5f},
        {"terraindeathangle", CValue(30.0f), 30.0f},
        {"craftcollisionkillangle", CValue(60.0f), 60.0f},
        {"minterraindamage", CValue("10,20,30"), 20.0f},
        {"maxterraindamage", CValue(50.0f), 50.0f},
        {"crafthalfdamagevelocity", CValue("70"), 70.0f},
        // A value that is no finite number leaves the stored one.
        {"terrainhalfdamagevelocity", CValue("nan"), 60.0f},
        {"craftcollisionvelmult", CValue("nan"), 0.8f},
        {"terraindeathangle", CValue("inf"), 45.0f},
    };
    for (const SCase& c : cases) {
        CCraft* craft = AddCraft("tuned");
        Set(craft, c.key, c.value);
        EXPECT_NEAR(Get(craft, c.key).AsFloat(), c.expected, 1e-4f) << c.key << " " << c.value.ToString();
        Destroy(craft);
    }
    CCraft* craft = AddCraft("angles");
    Set(craft, "terraindeathangle", CValue(30.0f));
    EXPECT_NEAR(craft->GetCollisionValue(CCraft::kTerrainDeathAngle), 0.5235988f, 1e-6f);
    difficulty.SetLevelOfDifficulty("hard");
    Set(craft, "maxterraindamage", CValue("10,20,30"));
    EXPECT_FLOAT_EQ(craft->GetCollisionValue(CCraft::kMaxTerrainDamage), 30.0f);
}

TEST_F(CraftTest, OtherPropertiesFollowTheirTable)
{
    CCraft* craft = AddCraft("table");
    Set(craft, "wateravoider", CValue(true));
    Set(craft, "useworldpositionforcenter", CValue(true));
    EXPECT_TRUE(Get(craft, "wateravoider").AsBool());
    EXPECT_FALSE(Get(craft, "airavoider").AsBool());
    EXPECT_TRUE(Get(craft, "useworldpositionforcenter").AsBool());
    Set(craft, "lightningexplosion", CValue("Zap"));
    EXPECT_EQ(Get(craft, "lightningexplosion").ToString(), "Zap");

    CLogRecorder log;
    Set(craft, "flightmodel", CValue("pilot"));
    EXPECT_TRUE(log.Has(kLogInfo, "The flight model can't be set from a property."));
    EXPECT_EQ(Get(craft, "flightmodel").ToString(), "NONE");

    // The actor keeps "velocitymag"; a value that is no number is ignored.
    Set(craft, "velocitymag", CValue(5.0f));
    EXPECT_EQ(craft->GetVelocity(), CVector3(0, 5, 0));
    Set(craft, "velocitymag", CValue("nan"));
    EXPECT_EQ(craft->GetVelocity(), CVector3(0, 5, 0));

    // Names that are not the craft's reach the destructible, then the
    // targeter.
    Set(craft, "hullmaxhitpoints", CValue(300.0f));
    EXPECT_FLOAT_EQ(craft->GetHullMaxHitPoints(), 300.0f);
    Set(craft, "maxtargetdistance", CValue(900.0f));
    EXPECT_FLOAT_EQ(craft->GetMaxTargetDistance(), 900.0f);
    EXPECT_FLOAT_EQ(Get(craft, "maxtargetdistance").AsFloat(), 900.0f);
    EXPECT_EQ(Get(craft, "target").ToString(), "None");
}

TEST_F(CraftTest, TheExplosionClassIsSetByNameAndForgottenForAnUnknownOne)
{
    CCraft* craft = AddCraft("boomer");
    EXPECT_NE(craft->SetExplosionClass(" CPlacedExplosion "), nullptr);
    EXPECT_EQ(craft->GetExplosionClassID(), CPlacedExplosion::kClassID);
    EXPECT_TRUE(craft->HasExplosion());
    EXPECT_EQ(Get(craft, "explosion").ToString(), "CPlacedExplosion");
    Set(craft, "explosion", CValue("CNoSuchExplosion"));
    EXPECT_EQ(craft->GetExplosionClassID(), 0u);
    EXPECT_FALSE(craft->HasExplosion());
    EXPECT_EQ(Get(craft, "explosion").ToString(), "");
}

TEST_F(CraftTest, ExplodeNamesPlacesAndTurnsTheExplosion)
{
    struct SCase {
        const char* label;
        CVector3 direction;
        bool turned;
    };
    const SCase cases[] = {
        {"up", CVector3(0, 0, 1), false},
        {"along x", CVector3(1, 0, 0), true},
        // The row at right angles has no length: the default stays.
        {"diagonal", CVector3(0.57735f, 0.57735f, 0.57735f), false},
    };
    for (const SCase& c : cases) {
        CCraft* craft = AddCraft("boomer", kAffiliationHostile, CVector3(7, 8, 9));
        Set(craft, "explosion", CValue("CPlacedExplosion"));
        const CVector3 point(1, 2, 3);
        craft->Explode(&point, &c.direction);
        const std::string name = "boomer-explosion" + std::to_string(craft->GetNetID());
        auto* explosion = dynamic_cast<CPlacedExplosion*>(db->FindObjectByName(name));
        ASSERT_NE(explosion, nullptr) << c.label;
        EXPECT_EQ(explosion->GetExplosionKind(), 1);
        EXPECT_EQ(explosion->GetParent(), nullptr);
        const auto* node = static_cast<const CWorldNode*>(explosion->GetNode());
        EXPECT_EQ(CVector3::FromArray(node->GetLocalPosition()), point) << c.label;
        const CMatrix3& rows = node->GetLocalRotation();
        if (c.turned) {
            ExpectRow(rows, 0, 0, 0, 1);
            ExpectRow(rows, 1, 0, -1, 0);
            ExpectRow(rows, 2, 1, 0, 0);
        } else {
            EXPECT_EQ(rows, CMatrix3()) << c.label;
        }
        Destroy(explosion);
        Destroy(craft);
    }
    // Without a point the explosion stands at the craft.
    CCraft* craft = AddCraft("boomer", kAffiliationHostile, CVector3(7, 8, 9));
    Set(craft, "explosion", CValue("CPlacedExplosion"));
    craft->Explode();
    auto* explosion = db->FindObjectByName("boomer-explosion" + std::to_string(craft->GetNetID()));
    ASSERT_NE(explosion, nullptr);
    EXPECT_EQ(CVector3::FromArray(static_cast<CWorldNode*>(static_cast<CActor*>(explosion)->GetNode())
                                      ->GetLocalPosition()),
              CVector3(7, 8, 9));
}

TEST_F(CraftTest, ExplodeWithoutAnExplosionClassMakesNothing)
{
    CCraft* craft = AddCraft("quiet");
    std::vector<CGameObject*> before;
    db->GetAllObjects(before);
    craft->Explode();
    std::vector<CGameObject*> after;
    db->GetAllObjects(after);
    EXPECT_EQ(after.size(), before.size());
}

TEST_F(CraftTest, ThePositionIsTheCentreOfTheLocalBoundsInTheWorld)
{
    // A hull box of half extent 1 at (10, 0, 0) from the craft's origin:
    // the bounds (which hold the origin) run from (0, -1, -1) to (11, 1, 1).
    CCraft* offset = AddCraft("offset", kAffiliationHostile, CVector3(100, 0, 0));
    ASSERT_EQ(offset->GetLocalBounds().GetCenter(), CVector3());  // no meshes yet
    CVector3 position;
    float radius = -1.0f;
    EXPECT_EQ(offset->GetPositionAndRadius(position, radius), 0);
    EXPECT_EQ(position, CVector3(100, 0, 0));
    EXPECT_EQ(radius, 0.0f);

    BeforeAdding([](CCraft& craft) {
        auto* hull = new CWorldNode();
        hull->SetLocalPosition(10, 0, 0);
        hull->AddChild(collisionfixture::MakeBoxMeshNode(1.0f, 0));
        craft.GetNode()->AddChild(hull);
        craft.Yaw(1.5707964f);  // its +x now points along the world's +y
    });
    CCraft* turned = AddCraft("turned", kAffiliationHostile, CVector3(100, 0, 0));
    EXPECT_EQ(turned->GetPositionAndRadius(position, radius), 0);
    CVector3 centre = turned->GetLocalBounds().GetCenter();
    EXPECT_NEAR(centre.x, 5.5f, 1e-3f);
    const CMatrix3& rotation = static_cast<CWorldNode*>(turned->GetNode())->GetLocalRotation();
    const CVector3 expected = rotation.Transform(centre) + CVector3(100, 0, 0);
    ExpectVector(position, expected.x, expected.y, expected.z);
    EXPECT_GT(std::fabs(position.y), 5.0f);  // turned, not merely moved along x
    EXPECT_NEAR(radius, std::sqrt(5.5f * 5.5f + 1.0f + 1.0f), 1e-3f);

    // With "useworldpositionforcenter" the node's position answers.
    Set(turned, "useworldpositionforcenter", CValue(true));
    turned->GetPosition(position);
    EXPECT_EQ(position, CVector3(100, 0, 0));
}

TEST_F(CraftTest, TheTerrainBelowIsCachedUntilXOrYChanges)
{
    AddGround(10.0f);
    CCraft* craft = AddCraft("hover", kAffiliationHostile, CVector3(20, 30, 100));
    float height = 0.0f;
    CVector3 normal;
    const uint8_t found = craft->GetTerrainBelow(height, normal);
    ASSERT_NE(found, 0);
    EXPECT_FLOAT_EQ(height, 10.0f);
    ExpectVector(normal, 0, 0, 1);

    // Without the task only the cache can answer.
    GetClassManager()->UnregisterObject("CollisionTask");
    craft->SetPosition(CVector3(20, 30, 40));
    height = 0.0f;
    EXPECT_EQ(craft->GetTerrainBelow(height, normal), found);
    EXPECT_FLOAT_EQ(height, 10.0f);
    for (const CVector3& moved : {CVector3(21, 30, 40), CVector3(20, 31, 40)}) {
        craft->SetPosition(moved);
        EXPECT_EQ(craft->GetTerrainBelow(height, normal), 0) << moved.x << "," << moved.y;
    }
    GetClassManager()->RegisterObject("CollisionTask", task);
    EXPECT_EQ(craft->GetTerrainBelow(height, normal), found);
}

TEST_F(CraftTest, TheTargeterQuestionsAreAnsweredFromTheGameObject)
{
    CCraft* craft = AddCraft("asker", kAffiliationFriendly, CVector3(1, 2, 3));
    CCraft* hostile = AddCraft("hostile", kAffiliationHostile, CVector3(1, 2, 13));
    CCraft* neutral = AddCraft("neutral", kAffiliationNeutral);
    CTargeter& targeter = *craft;
    EXPECT_EQ(targeter.GetName(), "asker");
    EXPECT_EQ(targeter.GetAffiliation(), kAffiliationFriendly);
    EXPECT_EQ(targeter.GetPosition(), CVector3(1, 2, 3));
    EXPECT_FLOAT_EQ(targeter.GetDistanceTo(hostile), 10.0f);
    ExpectVector(targeter.GetForwardDirection(), 0, 1, 0);
    EXPECT_TRUE(targeter.IsOpponentOf(hostile));
    EXPECT_TRUE(static_cast<CTargeter&>(*hostile).IsOpponentOf(craft));
    EXPECT_FALSE(targeter.IsOpponentOf(neutral));
    EXPECT_FALSE(static_cast<CTargeter&>(*neutral).IsOpponentOf(hostile));
    EXPECT_EQ(targeter.GetDestructible(), craft);
    EXPECT_FALSE(targeter.HasTargetFlag());
    craft->SetHidden(true);
    EXPECT_TRUE(targeter.HasTargetFlag());
    EXPECT_EQ(targeter.GetTargetType(), 1);
    craft->Disable();
    EXPECT_EQ(targeter.GetTargetType(), 0);
}

TEST_F(CraftTest, HitShakesComeFromPropertiesOrTheirDefaults)
{
    CCraft* craft = AddCraft("shaken");
    EXPECT_FLOAT_EQ(craft->GetHullHitCameraShakeDuration(), 1.0f);
    EXPECT_FLOAT_EQ(craft->GetHullHitCameraShakeAmplitude(), 1.0f);
    EXPECT_FLOAT_EQ(craft->GetShieldHitCameraShakeDuration(), 1.0f);
    EXPECT_FLOAT_EQ(craft->GetShieldHitCameraShakeAmplitude(), 0.4f);
    EXPECT_FLOAT_EQ(craft->GetHullHitControllerShakeDuration(), 1.0f);
    EXPECT_FLOAT_EQ(craft->GetHullHitControllerShakeAmplitude(), 1.0f);
    Set(craft, "shieldhitcamerashakeamplitude", CValue(0.7f));
    Set(craft, "hullhitcontrollershakeduration", CValue(2.5f));
    EXPECT_FLOAT_EQ(craft->GetShieldHitCameraShakeAmplitude(), 0.7f);
    EXPECT_FLOAT_EQ(craft->GetHullHitControllerShakeDuration(), 2.5f);
}

TEST_F(CraftTest, TheCraftIsCreatedByNameAndByID)
{
    for (const bool byName : {true, false}) {
        CGOBCreateArgs args(byName ? "named" : "numbered");
        CZOVObject* made = byName ? GetClassManager()->CreateObjectByName("CCraft", &args)
                                  : GetClassManager()->CreateObject(CCraft::kClassID, &args);
        auto* craft = dynamic_cast<CCraft*>(made);
        ASSERT_NE(craft, nullptr) << byName;
        EXPECT_TRUE(craft->IsKindOf(CDestructible::kClassID));
        EXPECT_EQ(db->GetBaseClassID(CCraft::kClassID), CDestructible::kClassID);
        EXPECT_EQ(db->FindObjectByName(byName ? "named" : "numbered"), craft);
    }
}

}  // namespace
