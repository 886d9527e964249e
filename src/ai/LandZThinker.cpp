#include "ai/LandZThinker.h"

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "craft/Craft.h"
#include "god/AbsGameObjectDB.h"

CLandZThinker::CLandZThinker() { AddBehavior(&mPoint); }

CLandZThinker::~CLandZThinker() { ForgetBehavior(&mPoint); }

void CLandZThinker::SetMarker(CSGGameObject* marker) { mMarkerNetID = marker ? marker->GetNetID() : 0; }

int32_t CLandZThinker::Enter(CBrainState* state)
{
    if (CCraft* craft = state->mpCraft) {
        float height = 0.0f;
        CVector3 normal;
        const float landingHeight =
            craft->GetTerrainBelow(height, normal) != 0 ? height + mfLandingAltitude : mfLandingAltitude;
        mfSavedThrottle = state->mThrottle;
        state->mThrottle = 0.0f;
        state->mThrottleMode = CBrainState::kThrottleValue;
        CSGGameObject* marker = nullptr;
        if (mMarkerNetID != 0) {
            CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
            marker = database ? dynamic_cast<CSGGameObject*>(database->FindObjectByNetID(mMarkerNetID)) : nullptr;
        }
        if (!marker) marker = craft;
        CVector3 forward;
        marker->GetForwardVector(forward);
        const CVector3 position = GetWorldPosition(craft);
        mPoint.SetPoint(CVector3(position.x + forward.x * kLeadDistance, position.y + forward.y * kLeadDistance,
                                 landingHeight));
    }
    return CBehaviorThinker::Enter(state);
}

int32_t CLandZThinker::Exit(CBrainState* state)
{
    state->mThrottle = mfSavedThrottle;
    state->mThrottleMode = CBrainState::kThrottleValue;
    return CBehaviorThinker::Exit(state);
}
