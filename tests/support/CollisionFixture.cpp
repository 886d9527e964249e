#include "support/CollisionFixture.h"

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "core/Value.h"
#include "collision/CollisionRecord.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "geometry/AbsMesh.h"

namespace collisionfixture {

CMeshNode* MakeBoxMeshNode(float h, uint8_t flags)
{
    return MakeCuboidMeshNode(CVector3(-h, -h, -h), CVector3(h, h, h), flags);
}

CModelNode* MakeBoxModel(float half, uint8_t flags)
{
    auto* model = new CModelNode;
    model->AddLODChild(MakeBoxMeshNode(half, flags), 0, 0);
    return model;
}

CMeshNode* MakeGridMeshNode(float x0, float y0, float size, int cells, float z, uint8_t flags)
{
    auto* node = new CMeshNode;
    CAbsSubMesh* sub = node->GetMesh()->AddSubMesh();
    const float step = size / static_cast<float>(cells);
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) sub->AddVertex(x0 + step * i, y0 + step * j, z);
    const int row = cells + 1;
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            const auto a = static_cast<uint16_t>(j * row + i);
            sub->AddTriangle(a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + row));
            sub->AddTriangle(static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + row + 1),
                             static_cast<uint16_t>(a + row));
        }
    }
    node->UpdateRadiusFromMesh();
    node->SetFlags(flags);
    return node;
}

CMeshNode* MakePlanarMeshNode(float x0, float y0, float x1, float y1, float z)
{
    auto* node = new CMeshNode;
    CAbsSubMesh* sub = node->GetMesh()->AddSubMesh();
    sub->AddVertex(x0, y0, z);
    sub->AddVertex(x1, y0, z);
    sub->AddVertex(x1, y1, z);
    sub->AddVertex(x0, y1, z);
    sub->AddTriangle(0, 1, 3);
    sub->AddTriangle(1, 2, 3);
    node->GetMesh()->SetFlags(kMeshPlanar);
    node->UpdateRadiusFromMesh();
    node->SetFlags(kMeshNodeHeightProbes);
    return node;
}

}  // namespace collisionfixture

void CollisionFixture::SetUp()
{
    EnlistProgramClasses();
    RegisterStaticClasses();
    CVoskarGOD::CreateGOD();
    db = dynamic_cast<CVoskarGOD*>(CAbsGameObjectDB::GetGOD());
    ASSERT_NE(db, nullptr);
    engine = std::make_unique<C3DEngine>();
    task = new CCollisionTask;
    GetClassManager()->RegisterObject("CollisionTask", task);
    // The game wires the task to the actors' lifecycle events.
    ASSERT_EQ(db->AddLifecycleSink(CActor::kClassID, task), 0);
}

void CollisionFixture::DestroyTask()
{
    if (!task) return;
    GetClassManager()->UnregisterObject("CollisionTask");
    delete task;
    task = nullptr;
}

void CollisionFixture::TearDown()
{
    DestroyTask();
    CVoskarGOD::DeleteGOD();
    engine.reset();
    FreeCollisionRecordPool();
}

CActor* CollisionFixture::AddActor(const std::string& name, uint8_t flags, CSGNode* node, const CVector3& position)
{
    auto* actor = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CActor", nullptr));
    EXPECT_NE(actor, nullptr);
    actor->SetCollision(flags);
    if (node) {
        actor->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        actor->SetPosition(position);
    }
    actor->SetName(name);
    EXPECT_EQ(db->AddObject(actor, nullptr), 0) << name;
    return actor;
}

CScenegraph* CollisionFixture::AddScenegraph(const std::string& name, CSGNode* root)
{
    auto* scenegraph =
        dynamic_cast<CScenegraph*>(GetClassManager()->CreateObject(CScenegraph::kClassID, nullptr));
    EXPECT_NE(scenegraph, nullptr);
    scenegraph->SetRootNode(root);
    scenegraph->SetName(name);
    EXPECT_EQ(db->AddObject(scenegraph, nullptr), 0) << name;
    return scenegraph;
}

void CollisionFixture::SetFlag(CGameObject* object, const char* name, bool on)
{
    object->SetProperty(name, CValue(on));
}
