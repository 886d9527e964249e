#include "mission/WaypointConditions.h"

#include "core/ClassManager.h"
#include "craft/Craft.h"
#include "mission/ActionContext.h"

namespace {

CVector3 PositionOf(CActor* actor)
{
    CVector3 position;
    actor->GetPosition(position);
    return position;
}

bool IsKind(const CGameObject* object, uint32_t classID) { return object && object->IsKindOf(classID); }

}  // namespace

// --- CPositionCondition ---

void CPositionCondition::HearKills()
{
    if (mpKills) return;
    if (auto* explosions = FindNamedObject<CExplosionManager>("ExplosionMgr")) {
        mpKills = &explosions->GetKilledSource();
        mpKills->AddSink(this);
    }
}

void CPositionCondition::StopHearingKills()
{
    if (!mpKills) return;
    // Only from the manager still registered: one deleted since took its
    // sinks with it.
    auto* explosions = FindNamedObject<CExplosionManager>("ExplosionMgr");
    if (explosions && &explosions->GetKilledSource() == mpKills) mpKills->RemoveSink(this);
    mpKills = nullptr;
}

void CPositionCondition::Listen(bool players, bool kills)
{
    // Every game object: whatever class a name stands for, its destruction
    // is heard.
    ListenToLifecycle(CGameObject::kClassID);
    if (players) ListenToPlayers();
    if (kills) HearKills();
}

void CPositionCondition::StopAll()
{
    StopHearingKills();
    StopListening();
}

// --- COnWaypointReached ---

int32_t COnWaypointReached::Start()
{
    Listen(false, true);
    CAbsGameObjectDB* database = Database();
    mTarget.Bind(database);
    mWaypoint.Bind(database);
    return CMissionCondition::Start();
}

int32_t COnWaypointReached::Stop()
{
    StopAll();
    mTarget.Unbind();
    mWaypoint.Unbind();
    return CMissionCondition::Stop();
}

bool COnWaypointReached::TargetInside()
{
    return mWaypoint.pBound->ContainsPoint(PositionOf(mTarget.pBound));
}

int32_t COnWaypointReached::Poll()
{
    if (!IsRunning() || !Bound()) return 0;
    if (!TargetInside()) {
        mInside = false;
        SetFired(false);
        return 0;
    }
    if (mInside) return 0;
    Trigger();
    mInside = true;
    return 1;
}

int32_t COnWaypointExited::Poll()
{
    if (!Bound()) return 0;
    const bool in = TargetInside();
    if (mInside) {
        if (in) return 0;
        mInside = false;
        Trigger();
        return 1;
    }
    if (in) {
        mInside = true;
        SetFired(false);
    }
    return 0;
}

void COnWaypointReached::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    CGameObject* object = event.pObject;
    if (!object) return;
    if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        HandleKilled(object);
        if (static_cast<CGameObject*>(mWaypoint.pBound) == object) mWaypoint.Unbind();
    } else if (event.ucKind == CGOBLifecycleEvent::kAdded && !Bound()) {
        // A craft may become the target; a waypoint the waypoint.
        if (!mTarget.pBound && IsKind(object, CCraft::kClassID) && object->GetName() == mTarget.name)
            mTarget.BindTo(object);
        else if (!mWaypoint.pBound && IsKind(object, CWaypoint::kClassID) && object->GetName() == mWaypoint.name)
            mWaypoint.BindTo(object);
    }
}

void COnWaypointReached::HandleKilled(CGameObject* object)
{
    if (static_cast<CGameObject*>(mTarget.pBound) == object) mTarget.Unbind();
}

// --- COnOneReachesWaypoint ---

void COnOneReachesWaypoint::AddCraft(const std::string& name)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CGameObject* object = database ? database->FindObjectByName(name) : nullptr;
    bool listed = false;
    for (const SReachingCraft& entry : mCrafts) {
        // Nothing is kept bound before the start: names are compared through
        // what they stand for now.
        if (entry.name == name) listed = true;
        if (object && database->FindObjectByName(entry.name) == object) listed = true;
    }
    if (!listed) {
        SReachingCraft entry;
        entry.name = name;
        mCrafts.push_back(std::move(entry));
    }
    if (namebinding::IsPlayerName(name)) mPlayerNames = true;
}

int32_t COnOneReachesWaypoint::Start()
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!mWaypoint.Bind(database)) return 1;
    for (SReachingCraft& entry : mCrafts) entry.Bind(database);
    Listen(mPlayerNames, true);
    return 0;
}

int32_t COnOneReachesWaypoint::Stop()
{
    StopAll();
    // The inside flags stay; the next start binds every name again.
    mWaypoint.Unbind();
    for (SReachingCraft& entry : mCrafts) entry.Unbind();
    return 0;
}

int32_t COnOneReachesWaypoint::Poll()
{
    if (!mWaypoint.pBound) return 0;
    for (SReachingCraft& entry : mCrafts) {
        if (!entry.pBound) continue;
        if (!mWaypoint.pBound->ContainsPoint(PositionOf(entry.pBound))) {
            entry.bInside = false;
            continue;
        }
        if (entry.bInside) continue;
        entry.bInside = true;
        HandActionContext(GetActions(), {{"craft", entry.pBound->GetName()}});
        Trigger();
        return 1;
    }
    return 0;
}

void COnOneReachesWaypoint::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    CGameObject* object = event.pObject;
    if (!object) return;
    if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        if (static_cast<CGameObject*>(mWaypoint.pBound) == object) mWaypoint.Unbind();
        HandleKilled(object);
    } else if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        if (IsKind(object, CWaypoint::kClassID)) {
            if (!mWaypoint.pBound && object->GetName() == mWaypoint.name) mWaypoint.BindTo(object);
        } else if (IsKind(object, CCraft::kClassID)) {
            for (SReachingCraft& entry : mCrafts) {
                if (!entry.pBound && entry.name == object->GetName()) {
                    entry.BindTo(object);
                    break;
                }
            }
        }
    }
}

void COnOneReachesWaypoint::HandlePlayerChangeEvent(CPlayerChangeEvent& event)
{
    const std::string name = namebinding::PlayerNameOf(event.ulIndex);
    for (SReachingCraft& entry : mCrafts)
        if (namebinding::IsPlayerName(entry.name) && entry.name == name) entry.BindTo(event.pObject);
}

void COnOneReachesWaypoint::HandleKilled(CGameObject* object)
{
    // Every entry: "_player" and the craft's own name may both hold it.
    for (SReachingCraft& entry : mCrafts)
        if (static_cast<CGameObject*>(entry.pBound) == object) entry.Unbind();
}

// --- COnPlaneTraversed ---

void COnPlaneTraversed::AddTarget(const std::string& name)
{
    for (const STraversingTarget& entry : mTargets)
        if (entry.name == name) return;
    STraversingTarget entry;
    entry.name = name;
    mTargets.push_back(std::move(entry));
    if (namebinding::IsPlayerName(name)) mPlayerNames = true;
}

int32_t COnPlaneTraversed::Start()
{
    mTargetMissing = false;
    CAbsGameObjectDB* database = Database();
    for (STraversingTarget& entry : mTargets) {
        if (entry.Bind(database))
            entry.previous = PositionOf(entry.pBound);
        else
            mTargetMissing = true;
    }
    Listen(mPlayerNames, false);
    mPlane.Bind(database);
    return CMissionCondition::Start();
}

int32_t COnPlaneTraversed::Stop()
{
    StopAll();
    mPlane.Unbind();
    for (STraversingTarget& entry : mTargets) entry.Unbind();
    return CMissionCondition::Stop();
}

int32_t COnPlaneTraversed::Poll()
{
    CWaypointPlane* plane = mPlane.pBound;
    if (!plane || !plane->IsEnabled()) return 0;
    for (STraversingTarget& entry : mTargets) {
        if (!entry.pBound) continue;
        const CVector3 current = PositionOf(entry.pBound);
        const bool crossed = mDirection == kBlueToRed ? plane->CrossedToPositiveSide(entry.previous, current)
                                                      : plane->CrossedToNegativeSide(entry.previous, current);
        entry.previous = current;
        if (crossed) {
            HandActionContext(GetActions(), {{"target", entry.name}});
            Trigger();
            return 1;
        }
    }
    return 0;
}

void COnPlaneTraversed::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    CGameObject* object = event.pObject;
    if (!object) return;
    if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        if (static_cast<CGameObject*>(mPlane.pBound) == object) {
            mPlane.Unbind();
            return;
        }
        for (STraversingTarget& entry : mTargets) {
            if (static_cast<CGameObject*>(entry.pBound) == object) {
                entry.Unbind();
                mTargetMissing = true;
            }
        }
    } else if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        if (!mPlane.pBound && object->GetName() == mPlane.name && mPlane.BindTo(object)) return;
        if (!mTargetMissing || !IsKind(object, CActor::kClassID)) return;
        // The previous position stays as stored.
        for (STraversingTarget& entry : mTargets)
            if (!entry.pBound && entry.name == object->GetName()) entry.BindTo(object);
    }
}

void COnPlaneTraversed::HandlePlayerChangeEvent(CPlayerChangeEvent& event)
{
    const std::string name = namebinding::PlayerNameOf(event.ulIndex);
    for (STraversingTarget& entry : mTargets)
        if (namebinding::IsPlayerName(entry.name) && entry.name == name) entry.BindTo(event.pObject);
}
