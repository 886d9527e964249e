#include "motion/BannerManager.h"

#include "god/Actor.h"

namespace {

CActor* AsActor(CGameObject* object)
{
    return object && object->IsKindOf(CActor::kClassID) ? static_cast<CActor*>(object) : nullptr;
}

}  // namespace

bool CBannerManager::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    return HandleGOBLifecycleEvent(event);
}

bool CBannerManager::HandleEvent(CAnimationEvent& event, CAnimationSource*) { return HandleAnimationEvent(event); }

bool CBannerManager::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    CActor* actor = AsActor(event.pObject);
    if (!actor) return true;
    if (event.ucKind == CGOBLifecycleEvent::kDestroyed) mCounts.erase(actor);
    else if (event.ucKind == CGOBLifecycleEvent::kAdded) mCounts.emplace(actor, 0);
    return true;
}

bool CBannerManager::HandleAnimationEvent(CAnimationEvent& event)
{
    CGameObject* top = event.actor;
    while (top && top->GetParent()) top = top->GetParent();
    CActor* banner = AsActor(top);
    if (!banner || banner->GetClassID() != kBannerClassID) return true;
    if (event.kind == CAnimationEvent::kStarted) {
        auto [entry, added] = mCounts.emplace(banner, 1);
        if (!added) ++entry->second;
    } else if (event.kind == CAnimationEvent::kEnded) {
        auto entry = mCounts.find(banner);
        if (entry == mCounts.end()) return true;
        if (--entry->second < 1) {
            if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD()) database->DestroyObjectByNetID(banner->GetNetID());
        }
    }
    return true;
}

int32_t CBannerManager::GetCount(const CActor* actor) const
{
    auto entry = mCounts.find(actor);
    return entry == mCounts.end() ? -1 : entry->second;
}
