#include "ai/ConeBasedWeaponFirer.h"

int32_t CConeBasedWeaponFirer::Apply(CBrainState* state) { return Run(state); }

int32_t CConeBasedWeaponFirer::FireWhenAimed(CBrainState* state, CCraft* craft, CSGNode* craftNode,
                                             CSGNode* targetNode)
{
    const CMatrix3& axes = GetNodeWorldAxes(craftNode);
    const CVector3 position = GetNodePosition(craftNode);
    CVector3 origin = position;
    if (mWeaponOffset.LengthSquared() > 0.0f) origin += FromFrame(axes, mWeaponOffset);
    const CVector3 targetPosition = GetNodePosition(targetNode);

    if (mMinDistanceSquared != 0.0f || mMaxDistanceSquared != 0.0f) {
        const float squared = (targetPosition - (mDistanceFromOffset ? origin : position)).LengthSquared();
        if (squared < mMinDistanceSquared) return 0;
        if (squared > mMaxDistanceSquared && mMaxDistanceSquared != 0.0f) return 0;
    }
    if (mConeCosine > -1.0f) {
        const CVector3 toTarget = targetPosition - origin;
        const float squared = toTarget.LengthSquared();
        if (squared > 0.000001f) {
            const float p = CVector3::Dot(toTarget * (1.0f / std::sqrt(squared)), FromFrame(axes, mConeAxis));
            const float c = mConeCosine;
            // A target exactly abeam always passes; so does every direction
            // for a cosine of exactly 0.
            if ((p > 0.0f && p < c) || (p < 0.0f && c > 0.0f) || (p < 0.0f && c < 0.0f && p < c)) return 0;
        }
    }
    state->FireWeaponGroup(craft, mWeaponGroup);
    return 0;
}
