#include <gtest/gtest.h>

#include <memory>

#include "geometry/AnimatedMesh.h"

namespace {

// A mesh with one triangle sub-mesh: three vertices at distance 1, 2 and 3.
void FillTriangle(CAbsMesh& mesh) {
    CAbsSubMesh* s = mesh.AddSubMesh();
    s->AddVertex(1, 0, 0);
    s->AddVertex(0, 2, 0);
    s->AddVertex(0, 0, -3);
    s->AddTriangle(0, 1, 2);
}

TEST(AbsMesh, AddVertexGrowsAndRaisesTheRadius) {
    CAnimatedMesh mesh;
    FillTriangle(mesh);
    CAbsSubMesh* s = mesh.GetSubMesh(0);
    EXPECT_EQ(s->GetNumActiveVertices(), 3u);
    EXPECT_GE(s->GetNumVertices(), 3u);
    EXPECT_EQ(s->GetNumActivePrimitives(), 1u);
    EXPECT_EQ(mesh.GetRadius(), 3.0f);
    EXPECT_EQ(s->GetIndices()[2], 2);
    EXPECT_EQ(s->GetVertexPosition(1)[1], 2.0f);
    EXPECT_EQ(mesh.GetFaceCount(), 1u);
    const CAbsBox& box = mesh.GetBoundingBox();
    EXPECT_EQ(box.GetMin(), CVector3(0, 0, -3));
    EXPECT_EQ(box.GetMax(), CVector3(1, 2, 0));
    EXPECT_EQ(mesh.GetSubMesh(1), nullptr);
}

TEST(AbsMesh, CapacityStopsAtSixteenBitIndices) {
    CAnimatedMesh mesh;
    CAbsSubMesh* s = mesh.AddSubMesh();
    EXPECT_TRUE(s->SetVertexCapacity(CAbsSubMesh::kMaxVertices));
    EXPECT_FALSE(s->SetVertexCapacity(CAbsSubMesh::kMaxVertices + 1));
    s->SetNumActiveVertices(CAbsSubMesh::kMaxVertices);
    EXPECT_EQ(s->AddVertex(0, 0, 0), -1);
    // Arrays enabled later follow the capacity.
    s->EnableVertexColors(true);
    s->SetVertexColor(65535, 0x11223344u);
    EXPECT_EQ(s->GetColors()[65535], 0x11223344u);
    const uint32_t set = s->AddTexCoordSet();
    s->SetTexCoord(65535, set, 0.25f, 0.5f);
    EXPECT_EQ(s->GetTexCoords(set)[2 * 65535 + 1], 0.5f);
}

TEST(AbsMesh, NewDynamicBitDropsTheDisplayList) {
    CAnimatedMesh mesh;
    CAbsSubMesh* s = mesh.AddSubMesh();
    s->SetDisplayList(7);
    s->AddFlags(kSubMeshDynamicColors);
    EXPECT_EQ(s->GetDisplayList(), 0u);
    s->SetDisplayList(8);
    s->AddFlags(kSubMeshDynamicColors); // already set: the list stays
    EXPECT_EQ(s->GetDisplayList(), 8u);
    s->Reset();
    EXPECT_EQ(s->GetDisplayList(), 0u);
    EXPECT_EQ(s->IsFlushed(), 0);
}

TEST(AbsMesh, InstancesShareGeometryUntilWritten) {
    auto source = std::make_unique<CAnimatedMesh>();
    FillTriangle(*source);
    CAnimatedMesh a;
    CAnimatedMesh b;
    a.InitFromSource(*source);
    b.InitFromSource(*source);
    EXPECT_EQ(a.GetSubMesh(0), source->GetSubMesh(0));
    EXPECT_EQ(a.GetRadius(), 3.0f);
    EXPECT_TRUE(a.IsSubMeshShared(0));

    CAbsSubMesh* own = a.GetWritableSubMesh(0);
    EXPECT_NE(own, source->GetSubMesh(0));
    own->GetVertexPosition(0)[0] = 42.0f;
    own->AddVertex(0, 0, 10);
    EXPECT_EQ(a.GetRadius(), 10.0f);
    EXPECT_EQ(source->GetSubMesh(0)->GetVertexPosition(0)[0], 1.0f);
    EXPECT_EQ(source->GetSubMesh(0)->GetNumActiveVertices(), 3u);
    EXPECT_EQ(source->GetRadius(), 3.0f);
    EXPECT_EQ(b.GetSubMesh(0)->GetVertexPosition(0)[0], 1.0f);
    EXPECT_FALSE(a.IsSubMeshShared(0));

    // The source goes first; b keeps the geometry it shared.
    source.reset();
    EXPECT_FALSE(b.IsSubMeshShared(0));
    EXPECT_EQ(b.GetWritableSubMesh(0)->GetVertexPosition(2)[2], -3.0f);
}

TEST(AbsMesh, VertexColourAndAlphaCopyBeforeWriting) {
    CAnimatedMesh source;
    FillTriangle(source);
    CAnimatedMesh inst;
    inst.InitFromSource(source);
    inst.SetVertexColor(0x80FF0000u);
    const CAbsSubMesh* s = inst.GetSubMesh(0);
    EXPECT_NE(s, source.GetSubMesh(0));
    EXPECT_FALSE(source.GetSubMesh(0)->HasVertexColors());
    EXPECT_EQ(s->GetVertexColor(2), 0x80FF0000u);
    EXPECT_TRUE(s->HasVertexAlpha());

    inst.SetVertexColor(0xFF00FF00u, true); // keeps alpha 0x80
    EXPECT_EQ(inst.GetSubMesh(0)->GetVertexColor(0), 0x8000FF00u);

    inst.SetAlpha(0x10, 1);
    EXPECT_EQ(inst.GetAlpha(), 0x10);
    EXPECT_EQ(inst.GetSubMesh(0)->GetVertexColor(1), 0x1000FF00u);
    inst.SetAlpha(0x20);
    EXPECT_EQ(inst.GetSubMesh(0)->GetVertexColor(1), 0x1000FF00u);
}

// Alpha writes, and whether each changes the sub-mesh (a vertex's alpha or
// the translucency mark).
struct SAlphaWriteCase {
    const char* name;
    uint8_t firstAlpha; // the first vertex's
    uint8_t restAlpha;  // the other vertices'
    bool translucent;
    uint8_t written;
    bool changes;
};
const SAlphaWriteCase kAlphaWriteCases[] = {
    {"OpaqueWrittenOpaque", 0xFF, 0xFF, false, 0xFF, false},
    {"OpaqueWrittenHalf", 0xFF, 0xFF, false, 0x80, true},
    {"HalfMarkedWrittenHalf", 0x80, 0x80, true, 0x80, false},
    {"HalfUnmarkedWrittenHalf", 0x80, 0x80, false, 0x80, true},
    {"OneVertexDiffers", 0x80, 0xFF, true, 0xFF, true},
    {"ALaterVertexDiffers", 0xFF, 0x80, true, 0xFF, true},
};

void FillAlphaCase(CAbsSubMesh& subMesh, const SAlphaWriteCase& c) {
    subMesh.EnableVertexColors(true);
    for (uint32_t v = 0; v < subMesh.GetNumVertices(); ++v)
        subMesh.SetVertexColor(v, uint32_t(v == 0 ? c.firstAlpha : c.restAlpha) << 24 | 0x123456u);
    subMesh.SetVertexAlpha(c.translucent);
}

// A fade writes its alpha every frame, most often the one the model already
// has: the shared sub-mesh is copied (allocating) only when the write
// changes a vertex or the translucency mark.
TEST(AbsMesh, AlphaWriteCopiesASharedSubMeshOnlyWhenItChangesIt) {
    for (const SAlphaWriteCase& c : kAlphaWriteCases) {
        SCOPED_TRACE(c.name);
        CAnimatedMesh source;
        FillTriangle(source);
        CAbsSubMesh* shared = source.GetSubMesh(0);
        FillAlphaCase(*shared, c);
        shared->SetDisplayList(5);
        CAnimatedMesh inst;
        inst.InitFromSource(source);

        inst.SetAlpha(c.written, 1);
        EXPECT_EQ(inst.IsSubMeshShared(0), !c.changes);
        const CAbsSubMesh* drawn = inst.GetSubMesh(0);
        for (uint32_t v = 0; v < drawn->GetNumVertices(); ++v)
            EXPECT_EQ(drawn->GetVertexColor(v), uint32_t(c.written) << 24 | 0x123456u);
        EXPECT_EQ(drawn->HasVertexAlpha(), c.written < 255 || c.translucent);
        // The shared one is untouched, its display list kept.
        EXPECT_EQ(shared->GetVertexColor(0) >> 24, c.firstAlpha);
        EXPECT_EQ(shared->HasVertexAlpha(), c.translucent);
        EXPECT_EQ(shared->GetDisplayList(), 5u);
    }
}

// A sub-mesh of the mesh's own keeps its display list through a write that
// changes nothing, so that a fade held at one alpha does not have every
// frame's draw compile the same list again.
TEST(AbsMesh, AlphaWriteDropsAnOwnSubMeshsDisplayListOnlyWhenItChangesIt) {
    for (const SAlphaWriteCase& c : kAlphaWriteCases) {
        SCOPED_TRACE(c.name);
        CAnimatedMesh mesh;
        FillTriangle(mesh);
        CAbsSubMesh* own = mesh.GetSubMesh(0);
        FillAlphaCase(*own, c);
        own->SetDisplayList(5);

        mesh.SetAlpha(c.written, 1);
        EXPECT_EQ(mesh.GetSubMesh(0), own);
        for (uint32_t v = 0; v < own->GetNumVertices(); ++v)
            EXPECT_EQ(own->GetVertexColor(v), uint32_t(c.written) << 24 | 0x123456u);
        EXPECT_EQ(own->HasVertexAlpha(), c.written < 255 || c.translucent);
        EXPECT_EQ(own->GetDisplayList(), c.changes ? 0u : 5u);
    }
}

// An instance made ahead to be faded in play owns its coloured sub-meshes
// from the start: the copies hold what the shared ones hold, only the
// coloured ones are copied, and the fades then write without copying,
// reaching the colours the copy made in play would have.
TEST(AbsMesh, FadingSubMeshesOwnedAheadFadeAsCopiesMadeAtTheFirstFade) {
    CAnimatedMesh source;
    FillTriangle(source);
    FillTriangle(source);  // a second sub-mesh, without colours
    CAbsSubMesh* shared = source.GetSubMesh(0);
    shared->EnableVertexColors(true);
    for (uint32_t v = 0; v < shared->GetNumVertices(); ++v) shared->SetVertexColor(v, 0xFF123456u);
    CAnimatedMesh ahead;
    ahead.InitFromSource(source);
    CAnimatedMesh inPlay;
    inPlay.InitFromSource(source);

    EXPECT_EQ(ahead.OwnFadingSubMeshes(), 1u);
    EXPECT_FALSE(ahead.IsSubMeshShared(0));
    EXPECT_TRUE(ahead.IsSubMeshShared(1));
    EXPECT_EQ(ahead.OwnFadingSubMeshes(), 0u);  // owned already
    CAbsSubMesh* own = ahead.GetSubMesh(0);
    ASSERT_NE(own, shared);
    ASSERT_EQ(own->GetNumVertices(), shared->GetNumVertices());
    for (uint32_t v = 0; v < own->GetNumVertices(); ++v) {
        EXPECT_EQ(own->GetVertexColor(v), shared->GetVertexColor(v));
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(own->GetVertexPosition(v)[axis], shared->GetVertexPosition(v)[axis]);
    }
    EXPECT_EQ(own->GetNumActivePrimitives(), shared->GetNumActivePrimitives());

    for (const uint8_t alpha : {uint8_t(0xC0), uint8_t(0x40)}) {
        ahead.SetAlpha(alpha, 1);
        inPlay.SetAlpha(alpha, 1);
        EXPECT_EQ(ahead.GetSubMesh(0), own);  // written in place
        for (uint32_t v = 0; v < own->GetNumVertices(); ++v)
            EXPECT_EQ(own->GetVertexColor(v), inPlay.GetSubMesh(0)->GetVertexColor(v));
        EXPECT_EQ(own->HasVertexAlpha(), inPlay.GetSubMesh(0)->HasVertexAlpha());
    }
    EXPECT_EQ(shared->GetVertexColor(0), 0xFF123456u);
}

TEST(AbsMesh, ResetSubMeshesEmptiesCountsAndRadius) {
    CAnimatedMesh source;
    FillTriangle(source);
    CAnimatedMesh inst;
    inst.InitFromSource(source);
    inst.ResetSubMeshes();
    EXPECT_EQ(inst.GetSubMesh(0)->GetNumActiveVertices(), 0u);
    EXPECT_EQ(inst.GetRadius(), 0.0f);
    EXPECT_EQ(source.GetSubMesh(0)->GetNumActiveVertices(), 3u);
    EXPECT_EQ(inst.GetFaceCount(), 0u);
}

} // namespace
