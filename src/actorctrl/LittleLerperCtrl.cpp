#include "actorctrl/LittleLerperCtrl.h"

#include "weapons/LittleLerper.h"

int32_t CLittleLerperCtrl::Update(float, float gameMs)
{
    if (mLerpers.empty()) return 0;
    mFinished.clear();
    for (CLittleLerper* lerper : mLerpers)
        if (!lerper->Update(gameMs)) mFinished.push_back(lerper->GetNetID());
    // Each destruction's lifecycle event takes the lerper out of the set.
    if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD())
        for (uint32_t netID : mFinished) database->DestroyObjectByNetID(netID);
    mFinished.clear();
    return 0;
}

bool CLittleLerperCtrl::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    auto* lerper = dynamic_cast<CLittleLerper*>(event.pObject);
    if (!lerper) return true;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) mLerpers.insert(lerper);
    else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) mLerpers.erase(lerper);
    return true;
}
