#include "ai/WaypointAvoidMetaBehavior.h"

#include <algorithm>
#include <cmath>

#include "ai/AISupport.h"
#include "collision/ProceduralSphere.h"
#include "geometry/math/Matrix3.h"
#include "god/AbsGameObjectDB.h"

namespace {
// The parameter in [0, 1] at which the segment from a (direction d) first
// meets the sphere, preferring the smaller root; false without one.
bool SegmentSphereRoot(const CVector3& a, const CVector3& d, const CVector3& centre, float radius, float& t)
{
    const CVector3 m = a - centre;
    const float qa = d.LengthSquared();
    const float qb = 2.0f * CVector3::Dot(d, m);
    const float qc = m.LengthSquared() - radius * radius;
    const float discriminant = qb * qb - 4.0f * qa * qc;
    if (discriminant < 0.0f || qa == 0.0f) return false;
    const float root = std::sqrt(discriminant);
    const float smaller = (-qb - root) / (2.0f * qa);
    const float larger = (-qb + root) / (2.0f * qa);
    if (smaller >= 0.0f && smaller <= 1.0f) t = smaller;
    else if (larger >= 0.0f && larger <= 1.0f) t = larger;
    else return false;
    return true;
}
}  // namespace

CWaypointAvoidMetaBehavior::CWaypointAvoidMetaBehavior()
{
    // Every procedural sphere: the list may hold any of them.
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (database && database->AddLifecycleSink(CProceduralSphere::kClassID, this) == 0) mpDatabase = database;
}

CWaypointAvoidMetaBehavior::~CWaypointAvoidMetaBehavior()
{
    // A database that is no longer the installed one has been deleted.
    if (mpDatabase && mpDatabase == CAbsGameObjectDB::GetGOD()) mpDatabase->RemoveLifecycleSink(this);
}

float CWaypointAvoidMetaBehavior::GetWaypointKey(CProceduralSphere* sphere)
{
    return GetWorldPosition(sphere).x - sphere->GetRadius();
}

void CWaypointAvoidMetaBehavior::AddWaypoint(const std::string& name)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    auto* sphere = database ? dynamic_cast<CProceduralSphere*>(database->FindObjectByName(name)) : nullptr;
    if (!sphere || std::find(mSpheres.begin(), mSpheres.end(), sphere) != mSpheres.end()) return;
    const float key = GetWaypointKey(sphere);
    auto at = std::find_if(mSpheres.begin(), mSpheres.end(),
                           [key](CProceduralSphere* listed) { return !(GetWaypointKey(listed) < key); });
    mSpheres.insert(at, sphere);
}

void CWaypointAvoidMetaBehavior::RemoveWaypoint(const std::string& name)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    auto* sphere = database ? dynamic_cast<CProceduralSphere*>(database->FindObjectByName(name)) : nullptr;
    if (sphere) mSpheres.erase(std::remove(mSpheres.begin(), mSpheres.end(), sphere), mSpheres.end());
}

bool CWaypointAvoidMetaBehavior::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    if (event.ucKind != CGOBLifecycleEvent::kDestroyed || !event.pObject) return true;
    CGameObject* object = event.pObject;
    mSpheres.erase(std::remove_if(mSpheres.begin(), mSpheres.end(),
                                  [object](CProceduralSphere* sphere) { return sphere == object; }),
                   mSpheres.end());
    return true;
}

bool CWaypointAvoidMetaBehavior::AdjustGoal(CVector3& goal, CActor* actor)
{
    if (mSpheres.empty() || !actor) return false;
    const CVector3& velocity = actor->GetVelocity();
    if (velocity.LengthSquared() <= 1e-6f) return false;
    const CVector3 p = GetWorldPosition(actor);
    CProceduralSphere* nearest = nullptr;
    CVector3 centre;
    float best = 0.0f;
    for (CProceduralSphere* sphere : mSpheres) {
        const CVector3 c = GetWorldPosition(sphere);
        const float r = sphere->GetRadius();
        const float clearance = (c - p).LengthSquared() - r * r;
        if (!nearest || clearance < best) {
            nearest = sphere;
            centre = c;
            best = clearance;
        }
    }
    const float radius = nearest->GetRadius();
    if (best <= 0.0f) {
        goal = p * 2.0f - centre;
        return true;
    }
    const CVector3 f = p + velocity * mfLookAheadTime;
    float t = 0.0f;
    if (!SegmentSphereRoot(p, f - p, centre, radius, t)) return false;
    const CVector3 entry = p + (f - p) * t;
    float s = 0.0f;
    // In exact arithmetic the reverse solve always finds the exit; where
    // rounding loses it, the entry stands for it (a tangent).
    const CVector3 exit = SegmentSphereRoot(f, p - f, centre, radius, s) ? f + (p - f) * s : entry;
    const CVector3 middle = (entry + exit) * 0.5f;
    const float eighth = radius / 8.0f;
    CVector3 direction = (centre - middle).LengthSquared() < eighth * eighth ? GetWorldAxes(actor).GetRow(2) : f - centre;
    const float length = direction.Length();
    if (length > 0.0f) direction = direction * (1.0f / length);
    goal = centre + direction * (1.5f * radius);
    return true;
}
