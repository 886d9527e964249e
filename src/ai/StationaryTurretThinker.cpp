#include "ai/StationaryTurretThinker.h"

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "core/Random.h"
#include "craft/Craft.h"
#include "god/AbsGameObjectDB.h"

namespace {

CCraft* FindCraft(uint32_t netID)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database || netID == 0) return nullptr;
    return dynamic_cast<CCraft*>(database->FindObjectMadeHere(netID));
}

}  // namespace

CStationaryTurretThinker::~CStationaryTurretThinker() { LeaveDamageEvents(); }

CCraft* CStationaryTurretThinker::FindRememberedCraft() const { return FindCraft(mCraftNetID); }

void CStationaryTurretThinker::LeaveDamageEvents()
{
    if (CCraft* craft = FindRememberedCraft()) craft->GetDamageEventSource().RemoveSink(this);
}

CCraft* CStationaryTurretThinker::TakeAttacker()
{
    CCraft* attacker = FindCraft(mAttackerNetID);
    mAttackerNetID = 0;
    return attacker;
}

void CStationaryTurretThinker::StartInterval(float centre, float variance)
{
    float g = 0.0f;
    float sign = 1.0f;
    if (CRandom* random = FindRandom()) {
        sign = DrawUniform(*random) < 0.5f ? -1.0f : 1.0f;
        g = DrawUniform(*random);
    }
    mTimeLimit = centre + variance * g * sign;
    mElapsed = 0.0f;
}

int32_t CStationaryTurretThinker::Enter(CBrainState* state)
{
    CCraft* craft = state->mpCraft;
    if (!craft) return 1;
    mbSearching = true;
    StartInterval(mRetargetTime, mRetargetVariance);
    mElapsed = mTimeLimit - 0.1f;
    mAttackerNetID = 0;
    if (NetIDSerial(craft->GetNetID()) != NetIDSerial(mCraftNetID)) LeaveDamageEvents();
    mCraftNetID = craft->GetNetID();
    craft->GetDamageEventSource().AddSink(this);
    return 0;
}

int32_t CStationaryTurretThinker::Unbind(CBrainState*)
{
    LeaveDamageEvents();
    return 0;
}

bool CStationaryTurretThinker::HandleDamageEvent(CDamageEvent& event)
{
    auto* attacker = dynamic_cast<CCraft*>(event.pSource);
    if (!attacker) return true;
    CRandom* random = FindRandom();
    if (random && DrawUniform(*random) < mRetargetDamagerChance) mAttackerNetID = attacker->GetNetID();
    return true;
}

void CStationaryTurretThinker::UpdateAimPoint(CBrainState* state)
{
    CCraft* craft = state->mpCraft;
    CDestructible* target = GetCurrentTarget(craft);
    if (!target) return;
    state->mFiringRadius = mRadiusMultiplier * target->GetBoundingRadius();
    const CVector3 targetPosition = GetWorldPosition(target);
    const float lead = 0.0005f * (targetPosition - GetWorldPosition(craft)).Length();
    state->mAimPoint = targetPosition + target->GetVelocity() * lead;
}

int32_t CStationaryTurretThinker::Think(CBrainState* state)
{
    CCraft* craft = state->mpCraft;
    if (!craft) return 0;
    if (!mbSearching) {
        if (CCraft* attacker = TakeAttacker()) {
            if (attacker->GetAffiliation() != craft->GetAffiliation()) state->SetTarget(attacker);
        }
        CDestructible* target = GetCurrentTarget(craft);
        if (!target || (state->mFiringRange > 0.0f &&
                        SquaredDistance(craft, target) > state->mFiringRangeSquared)) {
            state->mAttackRun = 0;
            mbSearching = true;
            StartInterval(mOutOfRangeTime, mOutOfRangeVariance);
            return 0;
        }
        if (mElapsed <= mTimeLimit) {
            mElapsed += state->mFrameTime;
            UpdateAimPoint(state);
            return 0;
        }
        state->AcquireTarget();
        StartInterval(mRetargetTime, mRetargetVariance);
        return 0;
    }
    if (CCraft* attacker = TakeAttacker()) {
        if (attacker->GetAffiliation() != craft->GetAffiliation()) {
            state->SetTarget(attacker);
            mbSearching = false;
            UpdateAimPoint(state);
            state->mSubBrainsActive = 1;
            StartInterval(mRetargetTime, mRetargetVariance);
            return 0;
        }
    }
    if (mElapsed <= mTimeLimit) {
        mElapsed += state->mFrameTime;
        return 0;
    }
    state->mAttackRun = 1;
    state->AcquireTarget();
    if (GetCurrentTarget(craft)) {
        mbSearching = false;
        UpdateAimPoint(state);
        state->mSubBrainsActive = 1;
    }
    StartInterval(mRetargetTime, mRetargetVariance);
    return 0;
}
