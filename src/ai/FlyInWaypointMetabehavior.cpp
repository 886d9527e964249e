#include "ai/FlyInWaypointMetabehavior.h"

#include "ai/AISupport.h"
#include "collision/ProceduralSphere.h"
#include "god/AbsGameObjectDB.h"

CFlyInWaypointMetabehavior::~CFlyInWaypointMetabehavior()
{
    // A database that is no longer the installed one has been deleted.
    if (mpDatabase && mpDatabase == CAbsGameObjectDB::GetGOD()) mpDatabase->RemoveLifecycleSink(this);
}

void CFlyInWaypointMetabehavior::SetWaypoint(const std::string& name)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database) return;
    if (mpDatabase == database) database->RemoveLifecycleSink(this);
    mpDatabase = nullptr;
    mpWaypoint = dynamic_cast<CProceduralSphere*>(database->FindObjectByName(name));
    mWaypointName = name;
    // Every procedural sphere: the name may stand for any of them.
    if (database->AddLifecycleSink(CProceduralSphere::kClassID, this) == 0) mpDatabase = database;
}

bool CFlyInWaypointMetabehavior::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    CGameObject* object = event.pObject;
    if (!object) return true;
    if (!mpWaypoint && event.ucKind == CGOBLifecycleEvent::kAdded && object->GetName() == mWaypointName)
        mpWaypoint = dynamic_cast<CProceduralSphere*>(object);
    else if (event.ucKind == CGOBLifecycleEvent::kDestroyed && mpWaypoint == object)
        mpWaypoint = nullptr;
    return true;
}

bool CFlyInWaypointMetabehavior::AdjustGoal(CVector3& goal, CActor* actor)
{
    if (!mpWaypoint || !actor) return false;
    const CVector3 ahead = GetWorldPosition(actor) + actor->GetVelocity() * mfLookAheadTime;
    const CVector3 centre = GetWorldPosition(mpWaypoint);
    const float radius = mpWaypoint->GetRadius();
    if ((centre - ahead).LengthSquared() <= radius * radius) return false;
    goal = centre;
    return true;
}
