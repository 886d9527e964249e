#include "ai/FollowRoute.h"

#include <cstdio>

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "collision/ProceduralSphere.h"
#include "craft/Craft.h"
#include "god/AbsGameObjectDB.h"

CFollowRoute::CFollowRoute()
{
    mWaypoint.SetWeight(kBehaviorWeight);
    mGroundWaypoint.SetWeight(kBehaviorWeight);
}

CFollowRoute::~CFollowRoute()
{
    ForgetBehavior(&mWaypoint);
    ForgetBehavior(&mGroundWaypoint);
    mRoute.clear();
    mRouteNetIDs.clear();
    Unsubscribe();
}

void CFollowRoute::Unsubscribe()
{
    // A database that is no longer the installed one has been deleted.
    if (mpDatabase && mpDatabase == CAbsGameObjectDB::GetGOD()) mpDatabase->RemoveLifecycleSink(this);
    mpDatabase = nullptr;
}

void CFollowRoute::PointBehaviorsAt(CProceduralSphere* waypoint)
{
    mWaypoint.SetWaypoint(waypoint);
    mGroundWaypoint.SetWaypoint(waypoint);
}

void CFollowRoute::SetRoute(const std::vector<std::string>& names)
{
    mRoute.clear();
    mRouteNetIDs.clear();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    for (const std::string& name : names) {
        auto* sphere = database ? dynamic_cast<CProceduralSphere*>(database->FindObjectByName(name)) : nullptr;
        if (!sphere) continue;
        mRoute.push_back(sphere);
        mRouteNetIDs.push_back(sphere->GetNetID());
    }
    mNext = 0;
    mpCurrent = nullptr;
    mpLastReached = nullptr;
}

void CFollowRoute::RemoveEntry(size_t i)
{
    if (mRoute[i] == mpCurrent) {
        mpCurrent = nullptr;
        PointBehaviorsAt(nullptr);
    }
    if (mRoute[i] == mpLastReached) mpLastReached = nullptr;
    if (mNext > i) --mNext;
    mRoute.erase(mRoute.begin() + static_cast<std::ptrdiff_t>(i));
    mRouteNetIDs.erase(mRouteNetIDs.begin() + static_cast<std::ptrdiff_t>(i));
}

void CFollowRoute::PruneRoute()
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    for (size_t i = mRoute.size(); i-- > 0;) {
        if (database && database->FindObjectByNetID(mRouteNetIDs[i])) continue;
        // Compared by address only: the sphere itself may be gone.
        RemoveEntry(i);
    }
}

void CFollowRoute::GetDebugInfo(CPropertyMap& info)
{
    CBehaviorThinker::GetDebugInfo(info);
    if (!mpCurrent) return;
    const CVector3 p = GetWorldPosition(mpCurrent);
    char text[160];
    std::snprintf(text, sizeof text, "(%f, %f, %f)", static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z));
    info["Destpoint"] = CValue(std::string(text));
    info["CurrentWP"] = CValue(mpCurrent->GetName());
}

int32_t CFollowRoute::Bind(CBrainState* state)
{
    ForgetBehavior(&mWaypoint);
    ForgetBehavior(&mGroundWaypoint);
    if (state && state->mpCraft && IsGroundCraft(state->mpCraft)) AddBehavior(&mGroundWaypoint);
    else AddBehavior(&mWaypoint);
    PruneRoute();
    // Every procedural sphere: a route may name any of them, not only
    // waypoints.
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!mpDatabase && database && database->AddLifecycleSink(CProceduralSphere::kClassID, this) == 0)
        mpDatabase = database;
    return CBehaviorThinker::Bind(state);
}

int32_t CFollowRoute::Unbind(CBrainState* state)
{
    Unsubscribe();
    return CBehaviorThinker::Unbind(state);
}

int32_t CFollowRoute::Enter(CBrainState* state)
{
    PointBehaviorsAt(mpCurrent);
    return CBehaviorThinker::Enter(state);
}

int32_t CFollowRoute::Exit(CBrainState* state)
{
    PointBehaviorsAt(nullptr);
    return CBehaviorThinker::Exit(state);
}

int32_t CFollowRoute::Think(CBrainState* state)
{
    CCraft* craft = state->mpCraft;
    if (!craft) return 1;
    if (mpCurrent) {
        const CVector3 d = GetWorldPosition(craft) - GetWorldPosition(mpCurrent);
        const float distanceSquared = IsGroundCraft(craft) ? d.x * d.x + d.y * d.y : d.LengthSquared();
        const float radius = mpCurrent->GetRadius();
        if (distanceSquared <= radius * radius) {
            mpLastReached = mpCurrent;
            mpCurrent = nullptr;
        }
    }
    if (!mpCurrent) {
        if (mNext >= mRoute.size()) {
            if (!mbLoop && mbStopAtEnd) {
                state->mThrottleMode = CBrainState::kThrottleValue;
                state->mThrottle = 0.0f;
                state->mMaxStick = 0.0f;
                return 0;
            }
            if (!mbLoop) {
                if (mpLastReached) PointBehaviorsAt(mpLastReached);
                return CBehaviorThinker::Think(state);
            }
            if (mRoute.empty()) return CBehaviorThinker::Think(state);
            mNext = 0;
        }
        mpCurrent = mRoute[mNext++];
        PointBehaviorsAt(mpCurrent);
    }
    return CBehaviorThinker::Think(state);
}

bool CFollowRoute::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    if (event.ucKind != CGOBLifecycleEvent::kDestroyed || !event.pObject) return true;
    // Every entry of the object: a route may list a sphere twice.
    for (size_t i = mRoute.size(); i-- > 0;) {
        if (static_cast<CGameObject*>(mRoute[i]) == event.pObject) RemoveEntry(i);
    }
    return true;
}
