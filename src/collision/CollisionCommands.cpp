#include "collision/CollisionCommands.h"

#include "collision/CollisionRecord.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/ValueList.h"
#include "engine3d/SGNode.h"

namespace CollisionCommands {

namespace {

CCollisionTask* FindTask() { return FindNamedObject<CCollisionTask>("CollisionTask"); }

}  // namespace

int32_t UpdateCollisionPositions(void*, CValueList&, std::string&, int32_t&)
{
    if (CCollisionTask* task = FindTask()) task->UpdateCollisionPositions();
    return 0;
}

bool SnapActorToTerrain(CActor* actor, float offset)
{
    CSGNode* node = actor->GetNode();
    if (!node) return false;
    node->Refresh(kNodeDirtyWorld);
    CVector3 position = CVector3::FromArray(node->GetWorldPosition());
    CVector3 normal;
    CCollisionTask* task = FindTask();
    if (!task || task->GetTerrainHeight(position, normal) == 0) {
        LogInfo("No terrain at x: %f, y: %f.", position.x, position.y);
        return false;
    }
    position.z += offset;
    actor->SetPosition(position);
    // The object was placed by other means than its controller.
    task->RelocateObject(actor);
    return true;
}

int32_t SnapObjectToTerrain(void*, CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() >= 3) return kCommandWrongArgumentCount;
    const std::string name = args.GetCount() > 0 ? args.GetAt(0).ToString() : std::string();
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    CGameObject* object = db ? db->FindObjectByName(name) : nullptr;
    if (!object || !object->IsKindOf(CActor::kClassID)) {
        LogInfo("Unable to find actor %s in GOD.", name.c_str());
        return 0;
    }
    const float offset = args.GetCount() == 2 ? args.GetAt(1).AsFloat() : 0.0f;
    SnapActorToTerrain(static_cast<CActor*>(object), offset);
    return 0;
}

int32_t SetCollisionSmallThreshold(void*, CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    if (CCollisionTask* task = FindTask()) task->SetCollisionSmallThreshold(args.GetAt(0).AsFloat());
    else ::SetCollisionSmallThreshold(args.GetAt(0).AsFloat());
    return 0;
}

int32_t SkipCollision(void*, CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() == 0) return kCommandWrongArgumentCount;
    if (CCollisionTask* task = FindTask()) task->SetCollisionSkip(args.GetAt(0).AsULong());
    return 0;
}

int32_t CollisionDetailDistance(void*, CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() == 0) return kCommandWrongArgumentCount;
    if (CCollisionTask* task = FindTask()) task->SetCollisionDetailDistance(args.GetAt(0).AsFloat());
    return 0;
}

int32_t HideConstraint(void*, CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() == 0) return kCommandWrongArgumentCount;
    FindTask();
    return 0;
}

}  // namespace CollisionCommands
