#include "mission/DistanceConditions.h"

#include "geometry/math/Vector3.h"
#include "mission/ActionContext.h"

void CDistanceCondition::AddActor1(const std::string& name)
{
    if (mActors1.Add(name) && namebinding::IsPlayerName(name)) mPlayerFlag = true;
}

void CDistanceCondition::SetActor2(const std::string& name)
{
    mActor2.name = name;
    mActor2.Bind(CAbsGameObjectDB::GetGOD());
}

int32_t CDistanceCondition::Start()
{
    CAbsGameObjectDB* database = Database();
    mUnresolved = false;
    for (auto& entry : mActors1.Entries())
        if (!entry.Bind(database)) mUnresolved = true;
    mActor2.Bind(database);
    ListenToLifecycle(CActor::kClassID);
    if (mPlayerFlag) ListenToPlayers();
    return CMissionCondition::Start();
}

int32_t CDistanceCondition::Stop()
{
    StopListening();
    // Unheard while stopped: the objects may go.
    mActors1.UnbindAll();
    mActor2.Unbind();
    return CMissionCondition::Stop();
}

int32_t CDistanceCondition::PollDistance()
{
    if (!mActor2.pBound) return 0;
    CVector3 second;
    mActor2.pBound->GetPosition(second);
    CDistanceEntry* firing = nullptr;
    for (auto& entry : mActors1.Entries()) {
        if (!entry.pBound) {
            entry.inside = false;
            continue;
        }
        CVector3 first;
        entry.pBound->GetPosition(first);
        const float dx = first.x - second.x;
        const float dy = first.y - second.y;
        const float dz = first.z - second.z;
        const float squared = dx * dx + dy * dy + dz * dz;
        const bool inside = mFurther ? !(squared < mSquaredDistance) : squared < mSquaredDistance;
        if (!inside) {
            entry.inside = false;
            continue;
        }
        if (!entry.inside) {
            firing = &entry;
            break;
        }
    }
    if (!firing) return 0;
    firing->inside = true;
    HandActionContext(GetActions(), {{"actor1", firing->name}});
    Trigger();
    return 1;
}

void CDistanceCondition::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    if (!event.pObject) return;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        const std::string name = event.pObject->GetName();
        if (!mActor2.pBound && mActor2.name == name) {
            mActor2.BindTo(event.pObject);
            return;
        }
        if (mUnresolved)
            if (auto* entry = mActors1.FindUnbound(name)) entry->BindTo(event.pObject);
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        if (mActor2.pBound && static_cast<CGameObject*>(mActor2.pBound) == event.pObject) {
            // Last: a listener may stop or retire the condition.
            mActor2.Unbind();
            if (mActors1.Forget(event.pObject)) mUnresolved = true;
            SendStatus(CConditionStatusEvent::kUnsatisfiable);
        } else if (mActors1.Forget(event.pObject)) {
            mUnresolved = true;
        }
    }
}

void CDistanceCondition::HandlePlayerChangeEvent(CPlayerChangeEvent& event)
{
    const std::string name = namebinding::PlayerNameOf(event.ulIndex);
    if (!namebinding::IsPlayerName(name)) return;
    for (auto& entry : mActors1.Entries())
        if (entry.name == name) entry.BindTo(event.pObject);
}
