#include "weapons/PlanerSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine3d/ModelNode.h"
#include "engine3d/Scenegraph.h"
#include "engine3d/Texture.h"
#include "geometry/AnimatedMesh.h"
#include "geometry/Material.h"
#include "geometry/SubMesh.h"
#include "support/CollisionFixture.h"
#include "support/EngineName.h"
#include "support/LogRecorder.h"
#include "weapons/ViewEffectsFixture.h"

namespace {

class PlanerSurfaceTest : public ViewEffectsFixture {
protected:
    CPlanerSurface* MakeSurface(const std::string& name = "sea")
    {
        return Create<CPlanerSurface>("cplanersurface", name);
    }
    // A texture resource of the name, live in the manager.
    CTexture* AddTexture(const std::string& name)
    {
        auto* texture = new CTexture;
        texture->SetName(name);
        EXPECT_EQ(manager->AddResource(texture), 0);
        return texture;
    }
    static CAbsSubMesh* Sub(CPlanerSurface* surface) { return surface->GetSubMesh(); }
    static CVector3 TexCoord(CPlanerSurface* surface, uint32_t set, uint32_t vertex)
    {
        const float* t = Sub(surface)->GetTexCoords(set) + 2 * vertex;
        return CVector3(t[0], t[1], 0.0f);
    }
};

TEST_F(PlanerSurfaceTest, DefaultIsOneQuadInAWaterGraphOfItsOwn)
{
    CLogRecorder log;
    CPlanerSurface* surface = MakeSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetFlags(), 15u);
    EXPECT_TRUE(log.Has(kLogInfo, "Planer surface sea is now 100 bytes."));
    CAbsSubMesh* sub = Sub(surface);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetNumActiveVertices(), 4u);
    EXPECT_EQ(sub->GetNumActivePrimitives(), 2u);
    const uint16_t* t = sub->GetIndices();
    EXPECT_EQ((std::vector<uint16_t>(t, t + 6)), (std::vector<uint16_t>{2, 1, 0, 2, 0, 3}));
    EXPECT_EQ(CVector3::FromArray(sub->GetVertexPosition(2)), CVector3(0, 512, 0) + CVector3(512, 0, 0));
    EXPECT_EQ(TexCoord(surface, 0, 1), CVector3(0, 1, 0));
    EXPECT_EQ(TexCoord(surface, 1, 3), CVector3(4, -4, 0));
    EXPECT_EQ(sub->GetVertexColor(0), 0xFFFFFFFFu);
    // Its node's bound sits on the node's own origin.
    EXPECT_EQ(surface->GetNode()->GetOwnBound().radius, 512.0f);
    EXPECT_EQ(CVector3::FromArray(surface->GetNode()->GetOwnBound().centre), CVector3());

    auto* graph = dynamic_cast<CScenegraph*>(db->FindObjectByName("surface" + std::to_string(surface->GetNetID())));
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetRootNode(), surface->GetNode());
    EXPECT_TRUE(graph->GetProperty("water").AsBool());
    const uint32_t graphID = graph->GetNetID();
    // The graph goes with the surface.
    ASSERT_EQ(db->DestroyObjectByName("sea"), 0);
    EXPECT_EQ(db->FindObjectByNetID(graphID), nullptr);
}

TEST_F(PlanerSurfaceTest, GridFollowsSizeAndTileSize)
{
    CPlanerSurface* surface = MakeSurface();
    const struct {
        int32_t size, tile, quads;
    } cases[] = {{1024, 1024, 1}, {65536, 64, 128}, {100000, 1, 128}, {4096, 64, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " / " + std::to_string(c.tile));
        EXPECT_EQ(CPlanerSurface::GridSize(c.size, c.tile), c.quads);
        ASSERT_EQ(surface->SetProperty("tilesize", CValue(c.tile)), 0);
        ASSERT_EQ(surface->SetProperty("size", CValue(c.size)), 0);
        EXPECT_EQ(Sub(surface)->GetNumActiveVertices(), uint32_t(4 * c.quads * c.quads));
    }
    // One quad spans 512 units at 65536 / 64.
    surface->SetProperty("size", CValue(65536));
    surface->SetProperty("tilesize", CValue(64));
    EXPECT_EQ(CVector3::FromArray(Sub(surface)->GetVertexPosition(2)), CVector3(-32768 + 512, -32768 + 512, 0));
    // Sizes of 0 or less would divide by nothing.
    for (const char* key : {"size", "tilesize"})
        for (int32_t value : {0, -64}) EXPECT_EQ(surface->SetBuiltinProperty(key, CValue(value)), 2) << key << value;
    EXPECT_EQ(surface->GetTileSize(), 64);
}

TEST_F(PlanerSurfaceTest, TrackAndScrollExcludeEachOtherAndOffRebuilds)
{
    CPlanerSurface* surface = MakeSurface();
    ASSERT_EQ(surface->SetProperty("scroll", CValue(true)), 0);
    surface->SetProperty("scrollu", CValue(1.5f));
    surface->SetProperty("fade", CValue(uint32_t(128)));
    surface->Update(1000.0f);
    EXPECT_EQ(TexCoord(surface, 0, 0), CVector3(0.5f - 4, -4, 0));
    EXPECT_EQ(Sub(surface)->GetVertexColor(0), 0x80FFFFFFu);

    // Track on turns scroll off, which rebuilds: white vertices, first coordinates again.
    EXPECT_TRUE(surface->SetFlag(CSurface::kTrack, true));
    EXPECT_FALSE(surface->GetProperty("scroll").AsBool());
    EXPECT_EQ(TexCoord(surface, 0, 0), CVector3(0, 0, 0));
    EXPECT_EQ(Sub(surface)->GetVertexColor(0), 0xFFFFFFFFu);
    // A flag set to the state it has answers false.
    EXPECT_FALSE(surface->SetFlag(CSurface::kTrack, true));
    EXPECT_FALSE(surface->SetFlag(CSurface::kScroll, false));

    // Tracking: the grid moves under the camera, the detail stays with the world.
    surface->SetProperty("tilesize", CValue(100));
    surface->SetProperty("additive", CValue(true));
    CCameraView view = ViewFrom(CVector3(-150, 260, 40));
    CPanelDrawEvent draw{0, &view, kPanelDrawBefore};
    surface->OnPanelDraw(draw, nullptr);
    EXPECT_EQ(CVector3::FromArray(surface->GetNode()->GetLocalPosition()), CVector3(-150, 260, 0));
    EXPECT_NEAR(TexCoord(surface, 1, 0).x, -0.5f - 4, 1e-5f);
    EXPECT_NEAR(TexCoord(surface, 1, 2).y, 0.6f + 4, 1e-5f);
    EXPECT_EQ(Sub(surface)->GetVertexColor(3), 0xFF808080u);
    // After the draw nothing moves.
    CPanelDrawEvent after{0, &view, kPanelDrawAfter};
    view.Set(CVector3(999, 999, 0), CMatrix3(), 1.5707964f, 1.0f, 1000.0f, 640, 448);
    surface->OnPanelDraw(after, nullptr);
    EXPECT_EQ(CVector3::FromArray(surface->GetNode()->GetLocalPosition()), CVector3(-150, 260, 0));

    surface->SetFlag(CSurface::kTrack, false);
    EXPECT_EQ(TexCoord(surface, 1, 0), CVector3(-4, -4, 0));
}

TEST_F(PlanerSurfaceTest, ScrollOffsetsWrapWithinOneUnit)
{
    CPlanerSurface* surface = MakeSurface();
    surface->SetProperty("scroll", CValue(true));
    surface->SetProperty("scrollu", CValue(0.7f));
    surface->SetProperty("scrollv", CValue(-2.25f));
    for (int frame = 0; frame < 50; ++frame) {
        surface->Update(1000.0f);
        EXPECT_LE(std::fabs(surface->GetScrollOffsetU()), 1.0f);
        EXPECT_LE(std::fabs(surface->GetScrollOffsetV()), 1.0f);
    }
    // 35 units forward and 112.5 back, by whole units.
    EXPECT_NEAR(surface->GetScrollOffsetU(), 1.0f, 1e-3f);
    EXPECT_NEAR(surface->GetScrollOffsetV(), -0.5f, 1e-3f);
    EXPECT_EQ(surface->SetBuiltinProperty("scrollu", CValue(std::nanf(""))), 2);
}

TEST_F(PlanerSurfaceTest, TexturesAreHeldUntilReplacedAndNamesAreRead)
{
    CPlanerSurface* surface = MakeSurface();
    EXPECT_EQ(surface->GetProperty("texture").ToString(), "NULL");
    CTexture* water = AddTexture("water.tex");
    CTexture* ripples = AddTexture("ripples.tex");
    ASSERT_EQ(surface->SetProperty("texture", CValue("water.tex")), 0);
    ASSERT_EQ(surface->SetProperty("detail", CValue("ripples.tex")), 0);
    EXPECT_EQ(surface->GetProperty("texture").ToString(), "water.tex");
    EXPECT_EQ(water->GetRefCount(), 3);  // the manager's, the surface's, the material's
    CMaterial* material = Sub(surface)->GetMaterial();
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(material->GetNumLayers(), 2u);
    EXPECT_EQ(material->GetLayer(0)->texture, water);
    EXPECT_EQ(material->GetLayer(1)->texture, ripples);
    EXPECT_EQ(material->GetLayer(1)->kind, kLayerDetail);
    EXPECT_EQ(material->GetLayer(1)->channel, 1);

    // The same name rebuilds nothing.
    CLogRecorder log;
    EXPECT_TRUE(surface->SetTexture("water.tex"));
    EXPECT_FALSE(log.Has(kLogInfo, "Planer surface"));
    // A name that finds nothing leaves none, and the old one is given back.
    EXPECT_EQ(surface->SetProperty("texture", CValue("missing.tex")), 0);
    EXPECT_EQ(surface->GetProperty("texture").ToString(), "NULL");
    EXPECT_EQ(water->GetRefCount(), 2);
    ASSERT_EQ(db->DestroyObjectByName("sea"), 0);
    EXPECT_EQ(ripples->GetRefCount(), 1);
}

TEST_F(PlanerSurfaceTest, PropertiesBeforeTheMeshAreAppliedWhenItIsBuilt)
{
    auto* surface = Start<CPlanerSurface>(CPlanerSurface::kClassID, "early");
    EXPECT_EQ(surface->SetProperty("size", CValue(2048)), 0);
    EXPECT_EQ(surface->SetProperty("tilesize", CValue(128)), 0);
    EXPECT_EQ(surface->SetProperty("level", CValue(-7)), 0);
    EXPECT_EQ(surface->SetProperty("additive", CValue(true)), 0);
    EXPECT_EQ(surface->SetProperty("track", CValue(true)), 0);
    Finish(surface);
    EXPECT_EQ(Sub(surface)->GetNumActiveVertices(), 4u * 2 * 2);
    EXPECT_EQ(surface->GetNode()->GetLocalPosition()[2], -7.0f);
    EXPECT_TRUE(Sub(surface)->GetMaterial()->IsAdditive());
}

TEST_F(PlanerSurfaceTest, OnlyTheConcreteSurfaceIsCreatedByName)
{
    CGOBCreateArgs args("abstract");
    EXPECT_EQ(GetClassManager()->CreateObjectByName("CSurface", &args), nullptr);
    EXPECT_EQ(db->GetBaseClassID(CSurface::kClassID), CAbsMeshObject::kClassID);
    EXPECT_EQ(db->GetBaseClassID(CPlanerSurface::kClassID), CSurface::kClassID);
    std::unique_ptr<CGameObject> byID(dynamic_cast<CGameObject*>(GetClassManager()->CreateObject(16188, nullptr)));
    ASSERT_NE(byID, nullptr);
    EXPECT_TRUE(byID->IsKindOf(CSurface::kClassID));
    EXPECT_FALSE(byID->IsInDatabase());
}

// The surface among the collision task's shapes.
class PlanerSurfaceCollision : public CollisionFixture {
protected:
    void SetUp() override
    {
        CollisionFixture::SetUp();
        RegisterEngineName(engine.get());
    }
    void TearDown() override
    {
        UnregisterEngineName();
        CollisionFixture::TearDown();
    }
};

TEST_F(PlanerSurfaceCollision, SurfaceIsAPlaneOfTheWorldAtItsLevel)
{
    CGOBCreateArgs args("sea");
    auto* surface = dynamic_cast<CPlanerSurface*>(GetClassManager()->CreateObjectByName("CPlanerSurface", &args));
    ASSERT_NE(surface, nullptr);
    EXPECT_NE(task->GetPlanarShape(surface->GetNode()), nullptr);
    CVector3 probe(30, 40, 50), normal;
    EXPECT_EQ(task->GetTerrainHeight(probe, normal), 1);
    EXPECT_FLOAT_EQ(probe.z, 0.0f);
    // A new level moves the plane.
    ASSERT_EQ(surface->SetProperty("level", CValue(-12)), 0);
    probe = CVector3(30, 40, 50);
    EXPECT_EQ(task->GetTerrainHeight(probe, normal), 1);
    EXPECT_FLOAT_EQ(probe.z, -12.0f);
    // Out of the collisions, and gone with the surface.
    EXPECT_TRUE(surface->SetFlag(CSurface::kCollision, false));
    surface->Refresh();
    EXPECT_EQ(task->GetPlanarShapeCount(), 0u);
    surface->SetFlag(CSurface::kCollision, true);
    surface->RebuildMesh();
    EXPECT_EQ(task->GetPlanarShapeCount(), 1u);
    ASSERT_EQ(db->DestroyObjectByName("sea"), 0);
    EXPECT_EQ(task->GetPlanarShapeCount(), 0u);
}

}  // namespace
