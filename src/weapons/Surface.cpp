#include "weapons/Surface.h"

#include <string>

#include "collision/CollisionTask.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/Scenegraph.h"
#include "geometry/AnimatedMesh.h"

namespace {
// The mesh node's two collision bits, set and cleared together.
constexpr uint8_t kMeshNodeCollisionBits = kMeshNodeHeightProbes | kMeshNodeBoxTreeLevel;
}  // namespace

CSurface::~CSurface() { Detach(); }

CCollisionTask* CSurface::GetCollisionTask() { return mCollisionTask.Get(); }

void CSurface::Cleanup()
{
    Detach();
    CAbsMeshObject::Cleanup();
}

void CSurface::Detach()
{
    if (CCollisionTask* task = mCollisionTask.Get()) task->RemoveSurface(this);
    const uint32_t graph = mScenegraphNetID;
    mScenegraphNetID = 0;
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (graph == 0 || !database) return;
    if (CGameObject* object = database->FindObjectByNetID(graph); object && object->IsKindOf(CScenegraph::kClassID))
        database->DestroyObjectByNetID(graph);
}

int32_t CSurface::LoadDefaultModel()
{
    if (!MakeOwnModel()) return 1;
    if (CAbs3DEngine* engine = mEngine.Get()) {
        const std::string name = "surface" + std::to_string(GetNetID());
        if (CScenegraph* graph = engine->CreateScenegraph(GetNode(), name, kDrawOrder, true)) {
            graph->SetBuiltinProperty("water", CValue(true));
            mScenegraphNetID = graph->GetNetID();
        }
    }
    RebuildMesh();
    RefreshMeshNode();
    if (CSGNode* node = GetNode()) node->SetHiddenFlag(IsHidden());
    return 0;
}

void CSurface::RebuildMesh()
{
    if (CMeshNode* meshNode = GetMeshNode()) {
        const uint8_t flags = meshNode->GetFlags();
        meshNode->SetFlags(HasFlag(kCollision) ? flags | kMeshNodeCollisionBits
                                               : uint8_t(flags & ~kMeshNodeCollisionBits));
    }
    // The collision task takes a surface whose mesh is marked planar: the
    // mark goes with the model node's collidable mark.
    const bool collidable = HasFlag(kCollidableMark);
    if (auto* modelNode = dynamic_cast<CModelNode*>(GetNode())) {
        const uint8_t flags = modelNode->GetFlags();
        modelNode->SetFlags(collidable ? flags | kModelNodeCollidable : uint8_t(flags & ~kModelNodeCollidable));
    }
    if (CAnimatedMesh* mesh = GetMesh()) {
        const uint8_t flags = mesh->GetFlags();
        mesh->SetFlags(collidable ? flags | kMeshPlanar : uint8_t(flags & ~kMeshPlanar));
    }
    if (CCollisionTask* task = mCollisionTask.Get()) {
        if (HasFlag(kCollision)) task->AddSurface(this);
        else task->RemoveSurface(this);
    }
}

bool CSurface::SetFlag(uint32_t mask, bool on)
{
    if (HasFlag(mask) == on) return false;
    mFlags = on ? mFlags | mask : mFlags & ~mask;
    return true;
}

void CSurface::Refresh()
{
    CCollisionTask* task = mCollisionTask.Get();
    if (!task) return;
    // A surface out of the collisions stays out, whatever its mesh's mark.
    if (HasFlag(kCollision)) task->UpdateSurface(this);
    else task->RemoveSurface(this);
}
