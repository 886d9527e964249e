#include "engine3d/EffectCtrl.h"

#include "god/AbsGameObjectDB.h"

CEffectCtrl::CEffectCtrl() {
    if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD()) {
        mSubscription = database->AddLifecycleSink(kEffectClassID, this);
        if (mSubscription == 0) mpDatabase = database;
    }
}

CEffectCtrl::~CEffectCtrl() {
    if (mpDatabase && mpDatabase == CAbsGameObjectDB::GetGOD()) mpDatabase->RemoveLifecycleSink(this);
}

bool CEffectCtrl::HandleEvent(CGOBLifecycleEvent&, CGOBLifecycleSource*) { return true; }
