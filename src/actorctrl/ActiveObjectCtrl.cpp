#include "actorctrl/ActiveObjectCtrl.h"

#include <algorithm>

#include "weapons/ActiveObject.h"

int32_t CActiveObjectCtrl::Update(float realMs, float gameMs)
{
    if (mLive.empty()) return 0;
    const float dt = std::min(realMs, kMaxFrameMs);
    mbUpdating = true;
    for (CActiveObject* object : mLive)
        if (!mGone.count(object) && !object->Update(dt, gameMs)) mFinished.insert(object);
    mbUpdating = false;
    for (CActiveObject* object : mGone) {
        mLive.erase(object);
        mFinished.erase(object);
    }
    mGone.clear();
    if (!mFinished.empty()) {
        // Each destruction's lifecycle event takes the object out of mLive.
        const std::set<CActiveObject*> finished = std::move(mFinished);
        mFinished.clear();
        if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD())
            for (CActiveObject* object : finished)
                if (mLive.count(object)) database->DestroyObjectByNetID(object->GetNetID());
    }
    return 0;
}

bool CActiveObjectCtrl::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    auto* object = dynamic_cast<CActiveObject*>(event.pObject);
    if (!object) return true;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) mLive.insert(object);
    else if (event.ucKind == CGOBLifecycleEvent::kDestroyed && mbUpdating) mGone.insert(object);
    else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) mLive.erase(object);
    return true;
}
