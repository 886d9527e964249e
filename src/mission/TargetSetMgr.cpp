#include "mission/TargetSetMgr.h"

#include "craft/Craft.h"
#include "craft/Turret.h"
#include "craft/Wing.h"

CTargetSetMgr::CTargetSetMgr()
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database) return;
    if (database->AddLifecycleSink(CWing::kClassID, this) == 0) mpDatabase = database;
    Bind(mCraftRedirector, CCraft::kClassID);
    Bind(mTurretRedirector, CTurret::kClassID);
}

CTargetSetMgr::~CTargetSetMgr()
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (mpDatabase && mpDatabase == database) mpDatabase->RemoveLifecycleSink(this);
    mpDatabase = nullptr;
    Unbind(mCraftRedirector);
    Unbind(mTurretRedirector);
}

void CTargetSetMgr::Bind(CGOBLifecycleEventRedirector<CAbsGameObjectDB>& redirector, uint32_t classID)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (database->AddLifecycleSink(classID, &redirector) != 0) return;
    redirector.SetTarget(this);
    redirector.SetDatabase(database);
}

void CTargetSetMgr::Unbind(CGOBLifecycleEventRedirector<CAbsGameObjectDB>& redirector)
{
    CAbsGameObjectDB* database = redirector.GetDatabase();
    // A database that is no longer installed is gone: only forgotten.
    if (redirector.GetTarget() && database && database == CAbsGameObjectDB::GetGOD() &&
        database->RemoveLifecycleSink(&redirector) != 0)
        return;
    redirector.SetTarget(nullptr);
    redirector.SetDatabase(nullptr);
}

bool CTargetSetMgr::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source)
{
    if (event.ucKind != CGOBLifecycleEvent::kDestroyed || !event.pObject) return true;
    if (source == &mCraftRedirector) {
        if (auto* craft = dynamic_cast<CCraft*>(event.pObject)) RemoveTargeter(craft);
    } else if (source == &mTurretRedirector) {
        if (auto* turret = dynamic_cast<CTurret*>(event.pObject)) RemoveTargeter(turret);
    } else if (auto* wing = dynamic_cast<CWing*>(event.pObject)) {
        RemoveTargetSet(wing, true);
    }
    return true;
}
