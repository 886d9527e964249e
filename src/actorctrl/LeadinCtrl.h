#pragma once
// Flies its bound actor from where it is to the pose of another actor
// ("GoToObject") or to the first pose of one of its own animations
// ("GoToAnimation"), at the speed the actor already has, turning it on the
// way by quaternion or by pitch, roll and yaw; on arrival it can snap the
// actor into the target's exact orientation and start the animation
// through "_Animator". Runs on game time and lowers its own activation when
// the move ends. The moving flag stays set, so activating it again moves
// the actor from its new place toward the last target.
#include <cstdint>
#include <string>

#include "geometry/math/Matrix3.h"
#include "geometry/math/Quaternion.h"
#include "geometry/math/Vector3.h"
#include "god/BindableController.h"

class CActor;
class CAnimationCtrl;

class CLeadinCtrl : public CBindableController {
public:
    static constexpr uint32_t kClassID = 16095;
    // Script result for a method called without its argument.
    static constexpr int32_t kResultMissingArgument = 702;

    CLeadinCtrl() = default;
    ~CLeadinCtrl() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBindableController::IsKindOf(classID);
    }
    uint32_t GetCaps() override { return kCapsFrameUpdate; }
    uint32_t GetInputEventMask() override { return 0; }

    // "GoToObject" (name [, snap [, use quaternions]]) and "GoToAnimation"
    // (name), then the base's methods.
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;

    // Binds the actor and records its start pose. 0.
    int32_t SetActor(CActor* actor) override;
    // Moves and turns the actor while game time runs. 0.
    int32_t Update(float realMs, float gameMs) override;

    // Aims the move at the target's pose. 1 when no actor is bound, else 0.
    int32_t SetTarget(CActor* target);
    // The script methods' work: 0, 1 (no actor bound, or the name finds
    // nothing: logged) or 702 (no argument).
    int32_t GoToObject(const CValueList& args);
    int32_t GoToAnimation(const CValueList& args);

    // "_Animator" in the database; none without one.
    CAnimationCtrl* GetAnimator();

    void SetSnap(bool snap) { mbSnap = snap; }
    void SetUseQuaternions(bool use) { mbUseQuaternions = use; }
    bool IsMoving() const { return mbMoving; }
    float GetDuration() const { return mDuration; }
    float GetElapsed() const { return mElapsed; }
    const CVector3& GetTargetPosition() const { return mTargetPos; }
    const CQuaternion& GetTargetRotation() const { return mTargetRot; }
    // Pitch, roll and yaw the move turns toward by angles.
    const CVector3& GetTargetAngles() const { return mTargetAngles; }

private:
    // The duration of a move from the start position to the target one at
    // the bound actor's speed: 0 for an actor at rest.
    float MoveDuration(const CActor* actor) const;

    CQuaternion mStartRot;
    CVector3 mStartPos;
    CQuaternion mTargetRot;
    CVector3 mTargetPos;
    float mDuration = 0.0f;
    float mElapsed = 0.0f;
    bool mbMoving = false;
    bool mbPlayAnimation = false;
    std::string mAnimation;
    CMatrix3 mFinalRot;
    bool mbSnap = false;
    bool mbUseQuaternions = true;
    // Pitch, roll, yaw.
    CVector3 mStartAngles;
    CVector3 mTargetAngles;
    CVector3 mAppliedAngles;
};
