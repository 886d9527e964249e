#include "actorctrl/GlobalGlueCtrl.h"

#include <iterator>

#include "god/Actor.h"
#include "motion/CameraMath.h"

CGlobalGlueCtrl::~CGlobalGlueCtrl()
{
    LeaveDatabase();
    mGlued.clear();
}

void CGlobalGlueCtrl::OnAddedToDatabase()
{
    CController::OnAddedToDatabase();
    LeaveDatabase();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (database && database->AddLifecycleSink(CActor::kClassID, this) == 0) mpDatabase = database;
}

void CGlobalGlueCtrl::OnRemovedFromDatabase()
{
    LeaveDatabase();
    CController::OnRemovedFromDatabase();
}

void CGlobalGlueCtrl::LeaveDatabase()
{
    // A database that is no longer installed has gone with its sinks.
    if (mpDatabase && mpDatabase == CAbsGameObjectDB::GetGOD()) mpDatabase->RemoveLifecycleSink(this);
    mpDatabase = nullptr;
}

int32_t CGlobalGlueCtrl::GlueObject(CActor* object, CActor* target, uint8_t mode)
{
    if (!object || !target) return 1;
    for (const SGlueEntry& entry : mGlued)
        if (entry.mpObject == object) return 1;
    NewPlace(mGlued, mSpare) = {object, target, mode};
    return 0;
}

int32_t CGlobalGlueCtrl::UnglueObject(CActor* object)
{
    for (auto it = mGlued.begin(); it != mGlued.end(); ++it) {
        if (it->mpObject == object) {
            Drop(it);
            return 0;
        }
    }
    return 1;
}

int32_t CGlobalGlueCtrl::Update(float, float gameMs)
{
    if (!(gameMs > 0.0f) || mGlued.empty()) return 0;
    for (const SGlueEntry& entry : mGlued) {
        if (entry.mucMode & kFollowPosition) entry.mpObject->SetLocalPosition(cameramath::WorldPosition(entry.mpTarget));
        if (entry.mucMode & kFollowRotation) entry.mpObject->SetRotation(cameramath::WorldRotation(entry.mpTarget));
    }
    return 0;
}

bool CGlobalGlueCtrl::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    if (event.ucKind != CGOBLifecycleEvent::kDestroyed || mGlued.empty()) return true;
    for (auto it = mGlued.begin(); it != mGlued.end();) {
        const auto next = std::next(it);
        if (it->mpObject == event.pObject || it->mpTarget == event.pObject) Drop(it);
        it = next;
    }
    return true;
}

void CGlobalGlueCtrl::ReserveEntries(size_t count)
{
    ReserveSpare(mSpare, count);
}
