#include <gtest/gtest.h>

#include <cmath>

#include "collision/ConstraintBox.h"
#include "collision/ConstraintSphere.h"
#include "collision/ProceduralBox.h"
#include "collision/ProceduralPlane.h"
#include "collision/ProceduralSphere.h"
#include "collision/ProceduralShapeFixture.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "geometry/AnimatedMesh.h"

namespace {
CAbsSubMesh* SubMesh(CAbsMeshObject* object) { return object->GetMesh()->GetSubMesh(0); }

CVector3 Vertex(CAbsSubMesh* sub, uint32_t i) { return CVector3::FromArray(sub->GetVertexPosition(i)); }

// Every index of the active triangles names an active vertex.
void ExpectIndicesInRange(CAbsSubMesh* sub)
{
    const uint16_t* indices = sub->GetIndices();
    const uint32_t count = 3 * sub->GetNumActivePrimitives();
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_LT(indices[i], sub->GetNumActiveVertices()) << "index " << i;
}

uint32_t ULong(CGameObject* object, const char* name) { return object->GetProperty(name).AsULong(); }

using ProceduralPrimitives = ProceduralShapeFixture;

TEST_F(ProceduralPrimitives, SphereBuildsItsRingsForEverySegmentCount)
{
    auto* sphere = Create<CProceduralSphere>("CProceduralSphere", "ball");
    ASSERT_NE(sphere, nullptr);
    const struct {
        uint32_t segments;
        uint32_t vertices;
        uint32_t triangles;
    } cases[] = {
        {2, 6, 8},  // two caps and no band
        {3, 14, 24},
        {5, 42, 80},  // the default
        {181, 65162, 130320},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.segments);
        ASSERT_EQ(sphere->SetProperty("segments", CValue(c.segments)), 0);
        EXPECT_EQ(sphere->GetLongitudes(), 2 * c.segments);
        CAbsSubMesh* sub = SubMesh(sphere);
        ASSERT_EQ(sub->GetNumActiveVertices(), c.vertices);
        ASSERT_EQ(sub->GetNumActivePrimitives(), c.triangles);
        ExpectIndicesInRange(sub);
        EXPECT_EQ(Vertex(sub, 0), CVector3(0, 0, 50));
        EXPECT_EQ(Vertex(sub, 1), CVector3(0, 0, -50));
        for (uint32_t v = 0; v < c.vertices; ++v)
            ASSERT_NEAR(Vertex(sub, v).Length(), 50.0f, 0.05f) << "vertex " << v;
        EXPECT_NEAR(sphere->GetMeshNode()->GetOwnBound().radius, 50.0f, 0.05f);
    }
    // The two-segment sphere: the equator ring of four, one cap per pole.
    ASSERT_EQ(sphere->SetProperty("segments", CValue(2u)), 0);
    CAbsSubMesh* sub = SubMesh(sphere);
    EXPECT_NEAR(Vertex(sub, 2).x, 50.0f, 0.05f);
    EXPECT_NEAR(Vertex(sub, 3).y, 50.0f, 0.05f);
    const uint16_t* t = sub->GetIndices();
    EXPECT_EQ((std::vector<uint16_t>(t, t + 6)), (std::vector<uint16_t>{0, 2, 3, 0, 3, 4}));
    EXPECT_EQ((std::vector<uint16_t>(t + 12, t + 18)), (std::vector<uint16_t>{2, 1, 3, 3, 1, 4}));
}

TEST_F(ProceduralPrimitives, SegmentsOutsideTwoTo181AreRefusedAndTheSphereKept)
{
    auto* sphere = Create<CProceduralSphere>("CProceduralSphere", "ball");
    ASSERT_EQ(sphere->SetProperty("segments", CValue(7u)), 0);
    for (uint32_t bad : {0u, 1u, 182u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(sphere->SetProperty("segments", CValue(bad)), 1);
        EXPECT_EQ(ULong(sphere, "segments"), 7u);
        EXPECT_EQ(sphere->GetLongitudes(), 14u);
        EXPECT_EQ(SubMesh(sphere)->GetNumActiveVertices(), 6u * 14u + 2u);
    }
    // A text reaches the same test.
    EXPECT_EQ(sphere->SetProperty("segments", CValue("182")), 1);
    EXPECT_EQ(sphere->SetProperty("segments", CValue("4")), 0);
    EXPECT_EQ(ULong(sphere, "segments"), 4u);
}

TEST_F(ProceduralPrimitives, BoxBuildsItsCornersAndTwelveTrianglesEvenInsideOut)
{
    auto* box = Create<CProceduralBox>("CProceduralBox", "crate");
    ASSERT_NE(box, nullptr);
    // The minimum passes the maximum on x.
    ASSERT_EQ(box->SetProperty("minx", CValue(20.0f)), 0);
    ASSERT_EQ(box->SetProperty("maxz", CValue(4.0f)), 0);
    CAbsSubMesh* sub = SubMesh(box);
    ASSERT_EQ(sub->GetNumActiveVertices(), 8u);
    ASSERT_EQ(sub->GetNumActivePrimitives(), 12u);
    ExpectIndicesInRange(sub);
    const CVector3 corners[8] = {{20, -10, -10}, {20, -10, 4}, {20, 10, 4}, {20, 10, -10},
                                 {10, -10, -10}, {10, -10, 4}, {10, 10, 4}, {10, 10, -10}};
    for (uint32_t v = 0; v < 8; ++v) {
        EXPECT_EQ(Vertex(sub, v), corners[v]) << "vertex " << v;
        EXPECT_EQ(sub->GetVertexColor(v), CProceduralBox::kDefaultColour) << "vertex " << v;
    }
    const uint16_t* t = sub->GetIndices();
    EXPECT_EQ((std::vector<uint16_t>(t, t + 6)), (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ((std::vector<uint16_t>(t + 30, t + 36)), (std::vector<uint16_t>{0, 4, 5, 5, 1, 0}));
    EXPECT_EQ(box->GetProperty("minx").AsFloat(), 20.0f);
    // The bound follows the farthest corner.
    EXPECT_NEAR(box->GetBoundingRadius(), CVector3(20, 10, 10).Length(), 1e-4f);
    // Drawn from both sides and lit; a rebuild keeps its one material.
    CMaterial* material = sub->GetMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetFlags(), kMaterialTwoSided);
    EXPECT_EQ(material->GetRefCount(), 1);
}

TEST_F(ProceduralPrimitives, MaterialsFitTheShape)
{
    const struct {
        const char* className;
        uint32_t flags;
    } cases[] = {
        {"CProceduralBox", kMaterialTwoSided},
        {"CProceduralPlane", kMaterialUnlit},
        {"CProceduralSphere", kMaterialTwoSided | kMaterialUnlit},
    };
    for (const auto& c : cases) {
        auto* shape = Create<CAbsMeshObject>(c.className, c.className);
        ASSERT_NE(shape, nullptr);
        CMaterial* material = SubMesh(shape)->GetMaterial();
        ASSERT_NE(material, nullptr) << c.className;
        EXPECT_EQ(material->GetFlags(), c.flags) << c.className;
        EXPECT_EQ(material->GetRenderPasses().size(), 1u) << c.className;
    }
}

TEST_F(ProceduralPrimitives, ColourAndTransparencyShareOneWord)
{
    for (const char* className : {"CProceduralBox", "CProceduralSphere"}) {
        SCOPED_TRACE(className);
        auto* shape = Create<CAbsMeshObject>(className, className);
        CAbsSubMesh* sub = SubMesh(shape);
        const uint32_t first = sub->GetVertexColor(0);
        EXPECT_EQ(ULong(shape, "transparency"), 0xC8u);

        // Transparency 0 clears the top byte and keeps the colour bits.
        ASSERT_EQ(shape->SetProperty("transparency", CValue(0u)), 0);
        EXPECT_EQ(ULong(shape, "transparency"), 0u);
        EXPECT_EQ(ULong(shape, "color"), (first & 0x00FFFFFFu) | 0xFF000000u);
        EXPECT_EQ(sub->GetVertexColor(0), first & 0x00FFFFFFu);

        // A colour replaces the low 24 bits only, whatever its top byte.
        ASSERT_EQ(shape->SetProperty("color", CValue(0xAB123456u)), 0);
        ASSERT_EQ(shape->SetProperty("transparency", CValue("100")), 0);
        EXPECT_EQ(ULong(shape, "color"), 0xFF123456u);
        EXPECT_EQ(ULong(shape, "transparency"), 100u);
        for (uint32_t v = 0; v < sub->GetNumActiveVertices(); ++v)
            ASSERT_EQ(sub->GetVertexColor(v), 0x64123456u) << "vertex " << v;
        EXPECT_TRUE(sub->HasVertexAlpha());

        // The property map reads back the same way, over the actor's own
        // "transparency".
        CPropertyMap map;
        shape->GetProperties(map);
        EXPECT_EQ(map["color"].AsULong(), 0xFF123456u);
        EXPECT_EQ(map["transparency"].AsULong(), 100u);
        // A rebuild keeps the colour.
        ASSERT_EQ(shape->SetProperty(std::string(className) == "CProceduralBox" ? "maxy" : "radius", CValue(30.0f)),
                  0);
        EXPECT_EQ(SubMesh(shape)->GetVertexColor(1), 0x64123456u);
    }
}

TEST_F(ProceduralPrimitives, ColourSetBeforeTheMeshIsLost)
{
    auto* sphere = Start<CProceduralSphere>(CProceduralSphere::kClassID, "early");
    ASSERT_EQ(sphere->GetMesh(), nullptr);
    EXPECT_EQ(sphere->SetProperty("color", CValue(0x00FF00u)), 0);
    EXPECT_EQ(sphere->SetProperty("transparency", CValue(10u)), 0);
    EXPECT_EQ(ULong(sphere, "color"), 0xFF0000FFu);
    Finish(sphere);
    ASSERT_NE(sphere->GetMesh(), nullptr);
    EXPECT_EQ(SubMesh(sphere)->GetVertexColor(0), CProceduralSphere::kDefaultColour);
    EXPECT_EQ(ULong(sphere, "transparency"), 0xC8u);
}

TEST_F(ProceduralPrimitives, PlaneHasARedFrontAndABlueBack)
{
    auto* plane = Create<CProceduralPlane>("CProceduralPlane", "sheet");
    ASSERT_NE(plane, nullptr);
    ASSERT_EQ(plane->SetProperty("width", CValue(20.0f)), 0);
    ASSERT_EQ(plane->SetProperty("height", CValue("8")), 0);
    CAbsSubMesh* sub = SubMesh(plane);
    ASSERT_EQ(sub->GetNumActiveVertices(), 8u);
    ASSERT_EQ(sub->GetNumActivePrimitives(), 4u);
    const CVector3 corners[4] = {{-10, -4, 0}, {10, -4, 0}, {10, 4, 0}, {-10, 4, 0}};
    for (uint32_t v = 0; v < 8; ++v) {
        EXPECT_EQ(Vertex(sub, v), corners[v % 4]) << "vertex " << v;
        EXPECT_EQ(sub->GetVertexColor(v), v < 4 ? 0x7F0000FFu : 0x7FFF0000u) << "vertex " << v;
    }
    EXPECT_TRUE(sub->HasVertexAlpha());
    // The front faces +z, the back -z.
    const uint16_t* t = sub->GetIndices();
    const CVector3 front = CVector3::Cross(Vertex(sub, t[1]) - Vertex(sub, t[0]), Vertex(sub, t[2]) - Vertex(sub, t[0]));
    const CVector3 back = CVector3::Cross(Vertex(sub, t[7]) - Vertex(sub, t[6]), Vertex(sub, t[8]) - Vertex(sub, t[6]));
    EXPECT_GT(front.z, 0.0f);
    EXPECT_LT(back.z, 0.0f);
    EXPECT_NEAR(plane->GetBoundingRadius(), CVector3(10, 4, 0).Length(), 1e-4f);
    EXPECT_EQ(plane->GetProperty("width").AsFloat(), 20.0f);
}

TEST_F(ProceduralPrimitives, SegmentCrossesThePlaneInsideTheRectangle)
{
    auto* plane = Create<CProceduralPlane>("CProceduralPlane", "gate");
    ASSERT_EQ(plane->SetProperty("width", CValue(20.0f)), 0);
    ASSERT_EQ(plane->SetProperty("height", CValue(10.0f)), 0);
    // At (100, 0, 5), turned a quarter about z: local x runs along world -y
    // and local y along world +x.
    plane->SetPosition(CVector3(100, 0, 5));
    CMatrix3 turn;
    turn.SetRow(0, CVector3(0, -1, 0));
    turn.SetRow(1, CVector3(1, 0, 0));
    turn.SetRow(2, CVector3(0, 0, 1));
    plane->SetRotation(turn);
    const struct {
        const char* what;
        CVector3 a, b;
        bool crosses;
    } cases[] = {
        {"down through the middle", {100, 0, 10}, {100, 0, 0}, true},
        {"up through the middle", {100, 0, 0}, {100, 0, 10}, true},
        {"through local x = -8", {103, 8, 6}, {103, 8, 4}, true},
        {"through local y = 8, beyond the height", {108, 3, 6}, {108, 3, 4}, false},
        {"on the edge local x = 10", {100, -10, 6}, {100, -10, 4}, false},
        {"starting on the plane far outside", {500, 500, 5}, {500, 500, 9}, true},
        {"starting on the plane, staying on it", {100, 0, 5}, {101, 0, 5}, false},
        {"ending on the plane", {100, 0, 9}, {100, 0, 5}, false},
        {"above it all the way", {100, 0, 9}, {100, 0, 6}, false},
        {"slanting through", {90, 2, 15}, {110, 2, -5}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(plane->IsCrossedBySegment(c.a, c.b), c.crosses) << c.what;
}

TEST_F(ProceduralPrimitives, EachClassIsCreatedByNameAndByIDWithItsCategory)
{
    const struct {
        const char* name;
        uint32_t classID;
        uint32_t baseID;
        const char* probe;  // a built-in property name of the class
    } cases[] = {
        {"CProceduralBox", 16054, 16028, "minx"},
        {"CProceduralPlane", 16083, 16028, "width"},
        {"CProceduralSphere", 16027, 16028, "segments"},
        {"CConstraintBox", 16055, 16054, "maxz"},
        {"CConstraintSphere", 16094, 16027, "radius"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFactory* factory = GetClassManager()->FindFactory(c.classID);
        ASSERT_NE(factory, nullptr);
        EXPECT_TRUE(factory->HasCategory("GOBClass"));
        EXPECT_EQ(db->GetBaseClassID(c.classID), c.baseID);
        EXPECT_EQ(db->GetClassIDByName(c.name), c.classID);

        auto* byName = Create<CAbsMeshObject>(c.name, std::string(c.name) + "1");
        CGOBCreateArgs args(std::string(c.name) + "2");
        auto* byID = dynamic_cast<CAbsMeshObject*>(GetClassManager()->CreateObject(c.classID, &args));
        ASSERT_NE(byName, nullptr);
        ASSERT_NE(byID, nullptr);
        for (CAbsMeshObject* object : {byName, byID}) {
            EXPECT_EQ(object->GetClassID(), c.classID);
            EXPECT_TRUE(object->IsKindOf(c.baseID));
            EXPECT_TRUE(object->IsKindOf(CAbsMeshObject::kClassID));
            EXPECT_TRUE(object->IsKindOf(CActor::kClassID));
            EXPECT_EQ(object->GetDispatchName(), c.name);
            EXPECT_TRUE(object->IsInDatabase());
            EXPECT_EQ(object->GetBuiltinPropertyNames().count(c.probe), 1u);
            EXPECT_EQ(object->GetBuiltinPropertyNames().count("collision"), 1u);
        }
    }
    // The volumes report the name sets of the shapes they are made from.
    auto* box = Create<CAbsMeshObject>("CProceduralBox", "b");
    auto* volume = Create<CAbsMeshObject>("CConstraintBox", "v");
    EXPECT_EQ(&box->GetBuiltinPropertyNames(), &volume->GetBuiltinPropertyNames());
    auto* sphere = Create<CAbsMeshObject>("CProceduralSphere", "s");
    auto* ball = Create<CAbsMeshObject>("CConstraintSphere", "w");
    EXPECT_EQ(&sphere->GetBuiltinPropertyNames(), &ball->GetBuiltinPropertyNames());
    EXPECT_EQ(CProceduralBox::GetStaticClassID(), 16054u);
    // The box and the plane stay out of collisions and off the terrain.
    EXPECT_EQ(box->GetCollisionFlags(), kActorTerrainCollisionOff);
}

}  // namespace
