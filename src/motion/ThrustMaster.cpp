#include "motion/ThrustMaster.h"

#include "craft/Craft.h"
#include "motion/FlightModel.h"
#include "particles/VaporTrail.h"

CThrustMaster::CThrustMaster()
{
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    if (db) {
        if (db->AddLifecycleSink(CCraft::kClassID, this) == 0) mpSinkDatabase = db;
        // Without the trail class in the database no trail is ever tracked.
        if (db->AddLifecycleSink(CVaporTrail::kClassID, &mTrailRedirector) == 0) {
            mTrailRedirector.SetTarget(this);
            mTrailRedirector.SetDatabase(db);
        }
    }
    RaiseActivation();
}

CThrustMaster::~CThrustMaster()
{
    mTrails.clear();
    // A database that is no longer the installed one has been deleted with
    // its registrations; it is not asked.
    if (mpSinkDatabase && mpSinkDatabase == CAbsGameObjectDB::GetGOD()) mpSinkDatabase->RemoveLifecycleSink(this);
    CAbsGameObjectDB* trailDatabase = mTrailRedirector.GetDatabase();
    if (mTrailRedirector.GetTarget() && trailDatabase && trailDatabase == CAbsGameObjectDB::GetGOD() &&
        trailDatabase->RemoveLifecycleSink(&mTrailRedirector) == 0) {
        mTrailRedirector.SetTarget(nullptr);
        mTrailRedirector.SetDatabase(nullptr);
    }
}

CPropertyNameSet& CThrustMaster::GetBuiltinPropertyNames() { return msBuiltinNames; }

int32_t CThrustMaster::Update(float, float)
{
    for (auto& [craft, record] : mTrails) {
        CFlightModel* model = craft->GetFlightModel();
        if (!model) continue;
        const float speed = model->GetSpeed();
        if (!record.bInitialised) {
            record.fBaseIntensity = record.pTrail->GetIntensity();
            record.bInitialised = true;
        }
        record.pTrail->SetIntensity(speed * record.fBaseIntensity);
    }
    return 0;
}

bool CThrustMaster::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source)
{
    if (source == &mTrailRedirector) {
        OnTrailEvent(event);
        return true;
    }
    if (event.ucKind != CGOBLifecycleEvent::kDestroyed) return true;
    // Every entry of the craft goes, also those of trails that have left it
    // since: none may outlive its craft.
    if (auto* craft = dynamic_cast<CCraft*>(event.pObject)) mTrails.erase(craft);
    return true;
}

void CThrustMaster::OnTrailEvent(const CGOBLifecycleEvent& event)
{
    auto* trail = dynamic_cast<CVaporTrail*>(event.pObject);
    if (!trail) return;
    if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        for (auto it = mTrails.begin(); it != mTrails.end(); ++it) {
            if (it->second.pTrail == trail) {
                mTrails.erase(it);
                return;
            }
        }
    } else if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        CGameObject* top = trail;
        while (CGameObject* parent = top->GetParent()) top = parent;
        if (auto* craft = dynamic_cast<CCraft*>(top)) mTrails.emplace(craft, STrailRecord{false, 0.0f, trail});
    }
}
