#include "ai/SecondaryTriggerMover.h"

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "craft/Craft.h"

int32_t CSecondaryTriggerMover::SetWeaponGroup(uint8_t group, CWeaponsHost* host)
{
    if (!host || !host->GetWeaponGroup(group)) return 1;
    mWeaponGroup = group;
    return 0;
}

void CSecondaryTriggerMover::AddRule(uint8_t flag, float value)
{
    mRuleFlags |= flag;
    if (flag == kRuleHitPoints)
        mHitPointMinimum = value;
    else if (flag == kRuleLowHealth)
        mLowHealthMaximum = value;
}

bool CSecondaryTriggerMover::RulesHold(CBrainState* state)
{
    CCraft* craft = state->mpCraft;
    CDestructible* target = GetCurrentTarget(craft);
    const uint8_t rules = mRuleFlags;
    if ((rules & kRuleLarge) && !IsLargeCraft(target)) return false;
    if ((rules & kRuleSmall) && IsLargeCraft(target)) return false;
    if ((rules & kRuleGround) && !IsGroundCraft(target)) return false;
    if ((rules & kRuleAir) && IsGroundCraft(target)) return false;
    if ((rules & kRuleHitPoints) && !(GetHitPoints(target) >= mHitPointMinimum)) return false;
    if ((rules & kRuleLowHealth) && !(GetHitPoints(craft) <= mLowHealthMaximum)) return false;
    if (state->mFiringRange > 0.0f && !(SquaredDistance(target, craft) <= state->mFiringRangeSquared)) return false;
    if ((rules & kRuleTest) && !state->IsAimPointInLineOfFire(craft, mWeaponGroup, 0.25f)) return false;
    return true;
}

int32_t CSecondaryTriggerMover::Apply(CBrainState* state)
{
    CCraft* craft = state->mpCraft;
    const bool continuous = (mRuleFlags & kRuleContinuous) != 0;
    bool failed = !state->mAttackRun || !craft || !GetCurrentTarget(craft);
    if (!continuous && craft && !craft->IsWeaponGroupReady(mWeaponGroup, aimath::kFireAllWeapons)) return 0;
    if (!failed) failed = !RulesHold(state);
    if (!failed) {
        if (continuous && !mFiring) {
            craft->BeginFireWeaponGroup(mWeaponGroup, aimath::kFireAllWeapons);
            mFiring = 1;
        } else {
            craft->FireWeaponGroup(mWeaponGroup, aimath::kFireAllWeapons);
        }
    } else if (continuous && mFiring) {
        mFiring = 0;
        if (craft) craft->EndFireWeaponGroup(mWeaponGroup, aimath::kFireAllWeapons);
    }
    return 0;
}
