#pragma once
// Fires one weapon group of the craft whenever its target lies inside a
// cone about a craft axis and inside a distance band, both measured from a
// point offset from the craft. The brain makes one for each "coneweapon"
// property of its craft. Never fires at its own side.
#include <cmath>
#include <cstdint>

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "ai/Mover.h"
#include "craft/Craft.h"
#include "geometry/math/Matrix3.h"
#include "geometry/math/Vector3.h"
#include "god/Actor.h"

class CConeBasedWeaponFirer : public CMover, public Aligned16<CConeBasedWeaponFirer> {
public:
    int32_t Apply(CBrainState* state) override;
    // Apply's body, inline: the brain's mover pass runs it without a call.
    int32_t Run(CBrainState* state) { return RunWithGroup(state, mWeaponGroup); }
    // The same body with a copy of the weapon group: it reads nothing else
    // of the object until the group is ready.
    int32_t RunWithGroup(CBrainState* state, uint8_t weaponGroup);

    // In the craft's axes (right, forward, up).
    void SetConeAxis(const CVector3& axis) { mConeAxis = axis; }
    void SetWeaponOffset(const CVector3& offset) { mWeaponOffset = offset; }
    void SetMinDistanceSquared(float value) { mMinDistanceSquared = value; }
    void SetMaxDistanceSquared(float value) { mMaxDistanceSquared = value; }
    // -1.0 or less tests no cone.
    void SetConeCosine(float value) { mConeCosine = value; }
    void SetWeaponGroup(uint8_t group)
    {
        mWeaponGroup = group;
        NoteCopiedEdit();
    }
    void SetDistanceFromOffset(bool on) { mDistanceFromOffset = on ? 1 : 0; }

    const CVector3& GetConeAxis() const { return mConeAxis; }
    const CVector3& GetWeaponOffset() const { return mWeaponOffset; }
    float GetMinDistanceSquared() const { return mMinDistanceSquared; }
    float GetMaxDistanceSquared() const { return mMaxDistanceSquared; }
    float GetConeCosine() const { return mConeCosine; }
    uint8_t GetWeaponGroup() const { return mWeaponGroup; }
    bool IsDistanceFromOffset() const { return mDistanceFromOffset != 0; }

private:
    // Run's rarer part, once the group is ready: the distance band and the
    // cone, then the shot.
    // The nodes are the craft's and its target's.
    int32_t FireWhenAimed(CBrainState* state, CCraft* craft, CSGNode* craftNode, CSGNode* targetNode);

    // First, on the object's first cache line: the frame reads the group
    // every time, the rest only once it is ready.
    uint8_t mWeaponGroup = 0;
    uint8_t mDistanceFromOffset = 1;
    CVector3 mConeAxis{0.0f, 1.0f, 0.0f};
    CVector3 mWeaponOffset{0.0f, 0.0f, 0.0f};
    float mMinDistanceSquared = 0.0f;
    float mMaxDistanceSquared = 0.0f;
    float mConeCosine = 0.70710677f;  // 45 degrees
};

inline int32_t CConeBasedWeaponFirer::RunWithGroup(CBrainState* state, uint8_t weaponGroup)
{
    const SBrainReach& reach = state->Reach();
    if (!reach.craft || !reach.target) return 0;
    const uint8_t side = reach.craftAffiliation;
    if (side == reach.targetAffiliation && (side == kAffiliationFriendly || side == kAffiliationHostile)) return 0;
    if (!state->IsWeaponGroupReady(reach.craft, weaponGroup)) return 0;
    return FireWhenAimed(state, reach.craft, reach.craftNode, reach.targetNode);
}
