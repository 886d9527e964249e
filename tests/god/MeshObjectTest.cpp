#include <gtest/gtest.h>

#include <memory>

#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/Scenegraph.h"
#include "geometry/math/Angles.h"
#include "geometry/AnimatedMesh.h"
#include "god/AbsMeshObject.h"
#include "god/ActorTestSupport.h"

namespace {

// A procedural octahedron: six vertices at the given radius on the axes.
class CTestBall : public CAbsMeshObject {
public:
    static constexpr uint32_t kClassID = 16950;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kClassID || CAbsMeshObject::IsKindOf(id); }

    void RebuildMesh() override
    {
        ++rebuilds;
        CAnimatedMesh* mesh = GetMesh();
        mesh->ResetSubMeshes();
        CAbsSubMesh* sub = mesh->GetWritableSubMesh(0);
        const float r = radius;
        const float points[6][3] = {{r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}};
        for (const auto& p : points) sub->AddVertex(p[0], p[1], p[2]);
        const uint16_t faces[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                                      {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
        for (const auto& f : faces) sub->AddTriangle(f[0], f[1], f[2]);
    }

    float radius = 4.0f;
    int rebuilds = 0;
};
using CTestBallClass = CStdGameObjectClass<CTestBall, CTestBall::kClassID, CAbsMeshObject>;

class MeshObjectTest : public ActorFixture {
protected:
    void SetUp() override
    {
        ActorFixture::SetUp();
        ballClass = std::make_unique<CTestBallClass>("CTestBall", "CAbsMeshObject");
        db->RegisterClassID(CAbsMeshObject::kClassID, CTestBall::kClassID, nullptr);
    }
    void TearDown() override
    {
        ActorFixture::TearDown();
        ballClass.reset();
    }
    std::unique_ptr<CTestBallClass> ballClass;
};

TEST_F(MeshObjectTest, SphereOfRadiusFourHangsUnderTheDynamicGraph)
{
    CTestBall* ball = Create<CTestBall>("CTestBall", "ball");
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->rebuilds, 1);
    ASSERT_NE(ball->GetNode(), nullptr);
    ASSERT_TRUE(ball->GetNode()->IsKindOf(CModelNode::kClassID));
    auto* model = static_cast<CModelNode*>(ball->GetNode());
    CScenegraph* dynamic = engine->FindScenegraph("_DynamicSG");
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(model->GetParent(), dynamic->GetRootNode());
    EXPECT_EQ(model->GetRefCount(), 1);

    // One level: the mesh node with its own mesh of one sub-mesh.
    ASSERT_EQ(model->GetLODs().size(), 1u);
    CMeshNode* meshNode = ball->GetMeshNode();
    EXPECT_EQ(model->GetLODs()[0].node, meshNode);
    EXPECT_EQ(model->GetLODs()[0].nearDistance, 0.0f);
    EXPECT_EQ(model->GetLODs()[0].farDistance, 0.0f);
    EXPECT_EQ(meshNode->GetParent(), model);
    EXPECT_EQ(meshNode->GetRefCount(), 1);
    EXPECT_EQ(ball->GetMesh(), meshNode->GetAnimatedMesh());
    EXPECT_EQ(ball->GetMesh()->GetNumSubMeshes(), 1u);
    EXPECT_EQ(ball->GetMesh()->GetFaceCount(), 8u);

    // The bound: the mesh node's radius is the mesh's, the model's encloses it.
    EXPECT_FLOAT_EQ(meshNode->GetOwnBound().radius, 4.0f);
    EXPECT_EQ(model->GetDirtyBits() & kNodeDirtyBound, 0);
    EXPECT_FLOAT_EQ(model->GetStoredBoundingSphere().radius, 4.0f);
    EXPECT_FLOAT_EQ(ball->GetBoundingRadius(), 4.0f);

    // Moved and turned, the world transform, forward vector and bound agree.
    ball->SetPosition(CVector3(10, 0, 5));
    ball->Yaw(kPi / 2);
    CVector3 forward;
    ball->GetForwardVector(forward);
    EXPECT_NEAR(forward.x, 1.0f, 1e-3f);
    EXPECT_NEAR(forward.y, 0.0f, 1e-3f);
    const CMatrix3* meshWorld = GetNodeWorldOrientation(meshNode);
    EXPECT_NEAR(meshWorld->m[1][0], forward.x, 1e-6f);
    EXPECT_NEAR(meshWorld->m[1][1], forward.y, 1e-6f);
    EXPECT_EQ(CVector3::FromArray(GetNodeWorldPosition(meshNode)), CVector3(10, 0, 5));
    const CBoundingSphere& bound = model->GetBoundingSphere();
    EXPECT_NEAR(bound.centre[0], 10.0f, 1e-5f);
    EXPECT_NEAR(bound.centre[1], 0.0f, 1e-5f);
    EXPECT_NEAR(bound.centre[2], 5.0f, 1e-5f);
    EXPECT_NEAR(bound.radius, 4.0f, 1e-5f);
    CVector3 position;
    float radius = 0;
    ASSERT_EQ(ball->GetPositionAndRadius(position, radius), 0);
    EXPECT_EQ(position, CVector3(10, 0, 5));
    EXPECT_NEAR(radius, 4.0f, 1e-5f);
}

TEST_F(MeshObjectTest, RebuiltGeometryRefreshesTheBound)
{
    CTestBall* ball = Create<CTestBall>("CTestBall", "ball");
    ball->radius = 9.0f;
    ball->RebuildMesh();
    ball->RefreshMeshNode();
    EXPECT_FLOAT_EQ(ball->GetMeshNode()->GetOwnBound().radius, 9.0f);
    EXPECT_FLOAT_EQ(ball->GetBoundingRadius(), 9.0f);
}

TEST_F(MeshObjectTest, EveryLoadMakesNewNodesAndDropsTheOldOnes)
{
    CTestBall* ball = Create<CTestBall>("CTestBall", "ball");
    CSGNode* root = engine->GetDynamicRootNode();
    const uint32_t children = root->GetNumChildren();
    ASSERT_EQ(ball->LoadDefaultModel(), 0);
    EXPECT_NE(ball->GetNode(), nullptr);
    EXPECT_EQ(ball->GetNode()->GetParent(), root);
    EXPECT_EQ(root->GetNumChildren(), children);  // the old model node went
    EXPECT_EQ(ball->rebuilds, 2);
    EXPECT_EQ(ball->GetMeshNode()->GetParent(), ball->GetNode());
}

TEST_F(MeshObjectTest, CreatedUnderAHiddenParentItsModelNodeIsHidden)
{
    CActor* parent = MakeActor("carrier");
    parent->SetHidden(true);
    auto* ball = new CTestBall;
    ball->SetClass(ballClass.get());
    ball->SetName("shield");
    ASSERT_EQ(db->AddObject(ball, parent), 0);
    ASSERT_TRUE(ball->IsHidden());
    ball->OnCreate();
    ASSERT_NE(ball->GetNode(), nullptr);
    EXPECT_TRUE(ball->GetNode()->IsHidden());
    parent->SetHidden(false);
    EXPECT_FALSE(ball->GetNode()->IsHidden());
}

TEST_F(MeshObjectTest, PlainShapeIsNoConstraintVolume)
{
    CTestBall* ball = Create<CTestBall>("CTestBall", "ball");
    EXPECT_FALSE(ball->IsConstraintVolume());
    EXPECT_FALSE(ball->ContainsPoint(CVector3(0, 0, 0)));
    EXPECT_EQ(ball->GetCrossingNormal(CVector3(-10, 0, 0), CVector3(10, 0, 0)), CVector3(0, 1, 0));
    EXPECT_TRUE(ball->IsKindOf(CAbsMeshObject::kClassID));
    EXPECT_TRUE(ball->IsKindOf(CActor::kClassID));
    EXPECT_EQ(CAbsMeshObject::GetStaticClassID(), 16028u);
}

TEST_F(MeshObjectTest, WithoutTheEngineTheNodesAreMadeButHangNowhere)
{
    UnregisterEngineName();
    delete engine;
    engine = nullptr;
    CTestBall* ball = Create<CTestBall>("CTestBall", "ball");
    ASSERT_NE(ball->GetNode(), nullptr);
    EXPECT_EQ(ball->GetNode()->GetParent(), nullptr);
    EXPECT_FLOAT_EQ(ball->GetBoundingRadius(), 4.0f);
}

TEST_F(MeshObjectTest, CleanupForgetsTheMeshWithItsNodes)
{
    auto* ball = static_cast<CTestBall*>(ballClass->CreateObject(nullptr));
    ASSERT_NE(ball->GetMeshNode(), nullptr);
    ball->Cleanup();
    EXPECT_EQ(ball->GetNode(), nullptr);
    EXPECT_EQ(ball->GetMeshNode(), nullptr);
    EXPECT_EQ(ball->GetMesh(), nullptr);
    ball->RefreshMeshNode();  // harmless after the nodes went
    delete ball;
}

}  // namespace
