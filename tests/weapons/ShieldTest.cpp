#include "weapons/Shield.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "collision/ProceduralShapeFixture.h"
#include "engine3d/MeshNode.h"
#include "engine3d/WorldNode.h"
#include "geometry/AnimatedMesh.h"
#include "weapons/Banner.h"
#include "weapons/StarSphere.h"

namespace {

CAbsSubMesh* SubMesh(CAbsMeshObject* object) { return object->GetMesh()->GetSubMesh(0); }
CVector3 Vertex(CAbsSubMesh* sub, uint32_t i) { return CVector3::FromArray(sub->GetVertexPosition(i)); }

class ShieldTest : public ProceduralShapeFixture {
protected:
    CShield* MakeShield(const char* name = "flash")
    {
        auto* shield = Create<CShield>("CShield", name);
        EXPECT_NE(shield, nullptr);
        return shield;
    }
    // The frames of `ms` each until the shield reports the end; the game
    // seconds it ran.
    static float RunToEnd(CShield* shield, float ms)
    {
        int frames = 0;
        while (shield->Update(ms) == 1 && frames < 100000) ++frames;
        return static_cast<float>(frames) * ms / 1000.0f;
    }
};

TEST_F(ShieldTest, DefaultDomeIsThePoleAndFourRingsOfTwentyInTheShieldBlue)
{
    CShield* shield = MakeShield();
    ASSERT_NE(shield, nullptr);
    EXPECT_EQ(shield->GetSegments(), 10u);
    EXPECT_EQ(shield->GetLongitudes(), 20u);
    EXPECT_EQ(shield->GetVisibleSegments(), 5u);
    CAbsSubMesh* sub = SubMesh(shield);
    ASSERT_EQ(sub->GetNumActiveVertices(), 81u);
    ASSERT_EQ(sub->GetNumActivePrimitives(), 140u);
    EXPECT_EQ(Vertex(sub, 0), CVector3(0, 50, 0));
    // Ring 4 lies at 4/10 of the way from pole to pole.
    const float y = 50.0f * std::cos(4.0f * 3.14159265f / 10.0f);
    for (uint32_t i = 61; i < 81; ++i) {
        EXPECT_NEAR(Vertex(sub, i).y, y, 0.01f) << i;
        EXPECT_NEAR(Vertex(sub, i).Length(), 50.0f, 0.02f) << i;
    }
    const uint16_t* t = sub->GetIndices();
    EXPECT_EQ((std::vector<uint16_t>(t, t + 3)), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ((std::vector<uint16_t>(t + 57, t + 60)), (std::vector<uint16_t>{0, 20, 1}));
    // The first band: slice 0 between rings 1 and 2.
    EXPECT_EQ((std::vector<uint16_t>(t + 60, t + 66)), (std::vector<uint16_t>{2, 1, 21, 2, 21, 22}));
    for (uint32_t i = 0; i < 3 * sub->GetNumActivePrimitives(); ++i) ASSERT_LT(t[i], 81u) << i;
    for (uint32_t i = 0; i < 81; ++i) ASSERT_EQ(sub->GetVertexColor(i), CShield::kDefaultColour) << i;
    EXPECT_NE(sub->GetFlags() & kSubMeshDynamicColors, 0u);
    ASSERT_NE(sub->GetMaterial(), nullptr);
    EXPECT_EQ(sub->GetMaterial()->GetFlags(), kMaterialUnlit | kMaterialTwoSided | kMaterialAdditive);
}

TEST_F(ShieldTest, VisibleSegmentsTwoGiveTheCapAlone)
{
    CShield* shield = MakeShield();
    ASSERT_EQ(shield->SetProperty("visiblesegments", CValue(2u)), 0);
    EXPECT_EQ(SubMesh(shield)->GetNumActiveVertices(), 21u);
    EXPECT_EQ(SubMesh(shield)->GetNumActivePrimitives(), 20u);
}

TEST_F(ShieldTest, VisibleSegmentsBelowTwoOrBeyondSixteenBitIndicesAreRefused)
{
    CShield* shield = MakeShield();
    // 10 segments give rings of 20: 3277 rings are 65,521 vertices, 3278
    // would be 65,541.
    ASSERT_EQ(shield->SetProperty("visiblesegments", CValue(3277u)), 0);
    EXPECT_EQ(SubMesh(shield)->GetNumActiveVertices(), 65521u);
    for (uint32_t bad : {0u, 1u, 3278u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(shield->SetBuiltinProperty("visiblesegments", CValue(bad)), kPropertyRefused);
        EXPECT_EQ(shield->SetProperty("visiblesegments", CValue(bad)), 1);
        EXPECT_EQ(shield->GetVisibleSegments(), 3277u);
    }
    // Segments that outgrow the visible rings leave the dome empty, and the
    // wave then touches nothing.
    ASSERT_EQ(shield->SetProperty("segments", CValue(20u)), 0);
    EXPECT_EQ(SubMesh(shield)->GetNumActiveVertices(), 0u);
    EXPECT_EQ(shield->Update(16.0f), 1);
}

TEST_F(ShieldTest, WaveEndsAfterAQuarterTurnOfPhaseAtTheAnimateSpeed)
{
    const struct {
        float speed;
        float seconds;
    } cases[] = {{1.0f, 1.5708f}, {2.0f, 0.7854f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        CShield* shield = MakeShield();
        ASSERT_EQ(shield->SetProperty("animatespeed", CValue(c.speed)), 0);
        EXPECT_NEAR(RunToEnd(shield, 1.0f), c.seconds, 0.0015f);
        EXPECT_EQ(shield->Update(1.0f), 0);
        db->DestroyObjectByName("flash");
    }
}

TEST_F(ShieldTest, WaveLightsTheCapFirstKeepsTheRimDarkAndFades)
{
    CShield* shield = MakeShield();
    shield->SetColor(0xFF80C8FFu);  // red 255, green 200, blue 128
    CAbsSubMesh* sub = SubMesh(shield);
    EXPECT_EQ(sub->GetVertexColor(40), 0xFF80C8FFu);
    // A standing clock changes nothing.
    EXPECT_EQ(shield->Update(0.0f), 1);
    EXPECT_EQ(shield->Update(-5.0f), 1);
    EXPECT_EQ(shield->GetAnimationTime(), 0.0f);
    EXPECT_EQ(sub->GetVertexColor(40), 0xFF80C8FFu);
    // At 1 ms the pole is at full strength (sin of a quarter turn) with the
    // fade barely begun; the outermost ring is dark whatever the wave.
    ASSERT_EQ(shield->Update(1.0f), 1);
    EXPECT_EQ(sub->GetVertexColor(0), 0x647FC7FEu);
    for (uint32_t i = 61; i < 81; ++i) ASSERT_EQ(sub->GetVertexColor(i), 0x64000000u) << i;
    // The vertices of one ring share a colour.
    for (uint32_t i = 2; i <= 20; ++i) ASSERT_EQ(sub->GetVertexColor(i), sub->GetVertexColor(1)) << i;
    // Half-way through, ring 1's weight: |sin(π/2 + 0.7854 − 2π/9)|³ × 3/4
    // × the fade of 1/2.
    shield->Update(784.4f);
    const float k = std::pow(std::fabs(std::sin(1.5708f + 0.7854f - 2.0f * 3.14159265f / 9.0f)), 3.0f) * 0.75f * 0.5f;
    const uint32_t ring1 = sub->GetVertexColor(1);
    EXPECT_NEAR(static_cast<float>(ring1 & 0xFF), 255.0f * k, 1.5f);
    EXPECT_NEAR(static_cast<float>((ring1 >> 16) & 0xFF), 128.0f * k, 1.5f);
    EXPECT_EQ(ring1 >> 24, 100u);
}

TEST_F(ShieldTest, AimAtTurnsTheCapTowardsTheHitAndStretchesToTheBoxCorners)
{
    CShield* shield = MakeShield();
    shield->SetPosition(CVector3(100, 0, 0));
    const CAbsBox box(CVector3(-3, -4, -12), CVector3(3, 4, 12));
    // A craft turned a quarter about z: its +x faces world +y.
    CMatrix3 craft;
    craft.Set(0, -1, 0, 1, 0, 0, 0, 0, 1);
    const CVector3 hits[] = {{100, 0, 50}, {100, 50, 0}, {130, 40, -10}, {70, 0, 0}};
    for (const CVector3& hit : hits) {
        SCOPED_TRACE(testing::Message() << hit.x << "," << hit.y << "," << hit.z);
        shield->AimAt(hit, craft, box);
        // Sized to the box's half diagonal, 13, before the stretch.
        EXPECT_NEAR(shield->GetRadius(), 13.0f, 1e-4f);
        const CVector3 d = CVector3::Normalize(hit - CVector3(100, 0, 0));
        // The pole, carried by the craft's rotation, points at the hit.
        const CVector3 pole = craft.Transform(Vertex(SubMesh(shield), 0)) * (1.0f / 13.0f);
        EXPECT_NEAR(pole.x, d.x, 0.01f);
        EXPECT_NEAR(pole.y, d.y, 0.01f);
        EXPECT_NEAR(pole.z, d.z, 0.01f);
    }
    const float* scale = shield->GetNode()->GetLocalScale();
    EXPECT_NEAR(scale[0], 1.73205f * 3 / 13, 1e-5f);
    EXPECT_NEAR(scale[1], 1.73205f * 4 / 13, 1e-5f);
    EXPECT_NEAR(scale[2], 1.73205f * 12 / 13, 1e-5f);
    // A box without size leaves the scale at 1.
    CShield* flat = MakeShield("flat");
    flat->AimAt(CVector3(0, 0, 10), CMatrix3(), CAbsBox());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(flat->GetNode()->GetLocalScale()[i], 1.0f);
}

TEST_F(ShieldTest, AimAlongRayMeetsTheNearSideOfTheEllipsoidOrFallsBackOnTheOrigin)
{
    CShield* shield = MakeShield();
    shield->SetPosition(CVector3(0, 0, 10));
    // Semi-axes 1.73205 × (2, 4, 6).
    const CAbsBox box(CVector3(-2, -4, -6), CVector3(2, 4, 6));
    const CMatrix3 level;
    const struct {
        const char* what;
        CVector3 origin, direction, hit;
    } cases[] = {
        {"down the z axis", {0, 0, 100}, {0, 0, -1}, {0, 0, 10 + 1.73205f * 6}},
        {"along x", {-50, 0, 10}, {2, 0, 0}, {-1.73205f * 2, 0, 10}},
        {"a miss", {50, 50, 10}, {0, 0, 1}, {50, 50, 10}},
        {"no direction", {5, 6, 7}, {0, 0, 0}, {5, 6, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CVector3 hit;
        shield->AimAlongRay(c.origin, c.direction, level, box, hit);
        EXPECT_NEAR(hit.x, c.hit.x, 1e-3f);
        EXPECT_NEAR(hit.y, c.hit.y, 1e-3f);
        EXPECT_NEAR(hit.z, c.hit.z, 1e-3f);
    }
    // A box without size makes every ray a miss.
    CVector3 hit;
    shield->AimAlongRay(CVector3(1, 2, 3), CVector3(0, 0, -1), level, CAbsBox(), hit);
    EXPECT_EQ(hit, CVector3(1, 2, 3));
}

TEST_F(ShieldTest, PropertiesListTheShieldsTwoBeforeTheSpheres)
{
    CShield* shield = MakeShield();
    ASSERT_EQ(shield->SetProperty("animatespeed", CValue(3.5f)), 0);
    EXPECT_EQ(shield->GetProperty("animatespeed").AsFloat(), 3.5f);
    EXPECT_EQ(shield->GetProperty("visiblesegments").AsULong(), 5u);
    CPropertyMap map;
    shield->GetBuiltinProperties(map);
    for (const char* key : {"visiblesegments", "animatespeed", "radius", "segments", "color", "transparency"})
        EXPECT_EQ(map.count(key), 1u) << key;
    auto& names = shield->GetBuiltinPropertyNames();
    EXPECT_EQ(names.count("visiblesegments"), 1u);
    EXPECT_EQ(names.count("segments"), 1u);
    EXPECT_TRUE(shield->IsKindOf(CAbsShield::kClassID));
    EXPECT_TRUE(shield->IsKindOf(CProceduralSphere::kClassID));
}

TEST_F(ShieldTest, EffectClassesAreCreatedByNameAndByIDButTheAbstractShieldIsNot)
{
    const struct {
        const char* name;
        uint32_t classID;
        uint32_t baseID;
    } cases[] = {
        {"CBanner", CBanner::kClassID, CActor::kClassID},
        {"CShield", CShield::kClassID, CAbsShield::kClassID},
        {"CStarSphere", CStarSphere::kClassID, CActor::kClassID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* byName = Create<CGameObject>(c.name, std::string(c.name) + "1");
        ASSERT_NE(byName, nullptr);
        EXPECT_TRUE(byName->IsInDatabase());
        std::unique_ptr<CGameObject> byID(dynamic_cast<CGameObject*>(GetClassManager()->CreateObject(c.classID, nullptr)));
        ASSERT_NE(byID, nullptr);
        EXPECT_FALSE(byID->IsInDatabase());
        for (CGameObject* object : {byName, byID.get()}) {
            EXPECT_EQ(object->GetClassID(), c.classID);
            EXPECT_TRUE(object->IsKindOf(c.baseID));
            EXPECT_TRUE(object->IsKindOf(CActor::kClassID));
        }
        ASSERT_NE(GetClassManager()->FindFactory(c.classID), nullptr);
        EXPECT_TRUE(GetClassManager()->FindFactory(c.classID)->HasCategory("GOBClass"));
    }
    // The abstract base is a name in the class registry, with no record.
    EXPECT_EQ(GetClassManager()->FindFactory(CAbsShield::kClassID), nullptr);
    CGOBCreateArgs args("abstract");
    EXPECT_EQ(GetClassManager()->CreateObjectByName("CAbsShield", &args), nullptr);
}

}  // namespace
