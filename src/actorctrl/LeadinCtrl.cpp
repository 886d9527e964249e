#include "actorctrl/LeadinCtrl.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "geometry/AnimationCtrl.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "motion/CameraMath.h"
#include "platform/host/ShownText.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kAtRestSpeed = 1e-5f;
const CVector3 kForward(0.0f, 1.0f, 0.0f);
const CVector3 kUp(0.0f, 0.0f, 1.0f);

CQuaternion WorldQuaternion(CActor* actor)
{
    CQuaternion q;
    CMatrix3::ToQuaternion(q, cameramath::WorldRotation(actor));
    return q;
}

// The shortest turn of the forward axis onto `forward`; a forward that is
// exactly opposite turns half round the up axis.
CQuaternion HeadingTurn(const CVector3& forward)
{
    const float cosine = std::clamp(CVector3::Dot(kForward, forward), -1.0f, 1.0f);
    const float half = FastAcos(cosine) / 2.0f;
    CVector3 axis = CVector3::Cross(kForward, forward);
    if (!cameramath::TryNormalize(axis)) axis = kUp;
    const float s = FastSin(half);
    return CQuaternion(FastCos(half), s * axis.x, s * axis.y, s * axis.z);
}

// Spherical interpolation on the shorter arc.
CQuaternion Blend(CQuaternion from, const CQuaternion& to, float t)
{
    float dot = CQuaternion::Dot(from, to);
    if (dot < 0.0f) {
        from = CQuaternion(-from.w, -from.x, -from.y, -from.z);
        return CQuaternion::Slerp(from, to, t);
    }
    dot = std::min(dot, 1.0f);
    const float omega = FastAcos(dot);
    float a = 1.0f - t;
    float b = t;
    if (omega >= 1e-7f) {
        const float s = FastSin(omega);
        a = FastSin((1.0f - t) * omega) / s;
        b = FastSin(t * omega) / s;
    }
    return CQuaternion::Normalize(
        CQuaternion(a * from.w + b * to.w, a * from.x + b * to.x, a * from.y + b * to.y, a * from.z + b * to.z));
}

CLeadinCtrl* AsLeadin(CImplementsDispatchMethods* object) { return dynamic_cast<CLeadinCtrl*>(object); }

int32_t MethodGoToObject(CImplementsDispatchMethods* object, const CValueList& args)
{
    CLeadinCtrl* leadin = AsLeadin(object);
    return leadin ? leadin->GoToObject(args) : 0;
}

int32_t MethodGoToAnimation(CImplementsDispatchMethods* object, const CValueList& args)
{
    CLeadinCtrl* leadin = AsLeadin(object);
    return leadin ? leadin->GoToAnimation(args) : 0;
}

struct SLeadinMethod {
    const char* name;
    PFNDispatchMethod handler;
};
const SLeadinMethod kLeadinMethods[] = {
    {"GoToObject", &MethodGoToObject},
    {"GoToAnimation", &MethodGoToAnimation},
};

}  // namespace

int32_t CLeadinCtrl::RegisterDispatchMethods()
{
    for (const SLeadinMethod& method : kLeadinMethods) RegisterMethod(method.name, method.handler);
    return CBindableController::RegisterDispatchMethods();
}

int32_t CLeadinCtrl::UnregisterDispatchMethods()
{
    for (const SLeadinMethod& method : kLeadinMethods) UnregisterMethod(method.name);
    return CBindableController::UnregisterDispatchMethods();
}

CAnimationCtrl* CLeadinCtrl::GetAnimator()
{
    // Found by name on each use, so a replaced or destroyed animator is
    // never reached through a stale pointer.
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    return database ? dynamic_cast<CAnimationCtrl*>(database->FindObjectByName("_Animator")) : nullptr;
}

int32_t CLeadinCtrl::SetActor(CActor* actor)
{
    CBindableController::SetActor(actor);
    mbPlayAnimation = false;
    if (!actor) return 0;
    mStartPos = cameramath::WorldPosition(actor);
    mStartRot = WorldQuaternion(actor);
    mStartAngles = CVector3(actor->GetPitch(), actor->GetRoll(), actor->GetYaw());
    mAppliedAngles = mStartAngles;
    mElapsed = 0.0f;
    return 0;
}

float CLeadinCtrl::MoveDuration(const CActor* actor) const
{
    const float speed = actor->GetVelocity().Length();
    if (!(speed >= kAtRestSpeed)) return 0.0f;
    return (mTargetPos - mStartPos).Length() / speed;
}

int32_t CLeadinCtrl::SetTarget(CActor* target)
{
    if (!mbUseQuaternions) {
        // Each angle the short way round, looking one turn down only.
        const float angles[3] = {target->GetPitch(), target->GetRoll(), target->GetYaw()};
        const float starts[3] = {mStartAngles.x, mStartAngles.y, mStartAngles.z};
        float chosen[3];
        for (int i = 0; i < 3; ++i) {
            const float a = angles[i];
            chosen[i] = std::fabs(a - kTwoPi - starts[i]) < std::fabs(a - starts[i]) ? a - kTwoPi : a;
        }
        mTargetAngles = CVector3(chosen[0], chosen[1], chosen[2]);
    }
    if (mbSnap) {
        mFinalRot = cameramath::WorldRotation(target);
        mTargetRot = HeadingTurn(mFinalRot.GetRow(1));
    } else {
        mTargetRot = WorldQuaternion(target);
    }
    CActor* actor = GetActor();
    if (!actor) return 1;
    mTargetPos = cameramath::WorldPosition(target);
    mDuration = MoveDuration(actor);
    mElapsed = 0.0f;
    mbMoving = true;
    return 0;
}

int32_t CLeadinCtrl::GoToObject(const CValueList& args)
{
    if (args.GetCount() == 0) return kResultMissingArgument;
    if (!GetActor()) return 1;
    const std::string name = args.GetAt(0).ToString();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CActor* target = database ? dynamic_cast<CActor*>(database->FindObjectByName(name)) : nullptr;
    if (!target) {
        Log(kLogError, "Couldn't find actor \"%s\".", host::CShownText(name).c_str());
        return 1;
    }
    mbSnap = args.GetCount() > 1 ? args.GetAt(1).AsBool() : false;
    mbUseQuaternions = args.GetCount() > 2 ? args.GetAt(2).AsBool() : true;
    return SetTarget(target);
}

int32_t CLeadinCtrl::GoToAnimation(const CValueList& args)
{
    if (args.GetCount() == 0) return kResultMissingArgument;
    CActor* actor = GetActor();
    if (!actor) return 1;
    const std::string name = args.GetAt(0).ToString();
    CAnimationCtrl* animator = GetAnimator();
    CVector3 position;
    CQuaternion rotation;
    if (!animator || !animator->GetAnimationStartPose(actor, name, position, rotation)) {
        Log(kLogError, "Couldn't find animation \"%s\".", host::CShownText(name).c_str());
        return 1;
    }
    mTargetPos = position;
    mTargetRot = rotation;
    mDuration = MoveDuration(actor);
    mElapsed = 0.0f;
    mbMoving = true;
    mAnimation = name;
    mbPlayAnimation = true;
    return 0;
}

int32_t CLeadinCtrl::Update(float, float gameMs)
{
    // A clock that stands (or a time that is not a forward step) moves nothing.
    if (!(gameMs > 0.0f) || !mbMoving) return 0;
    CActor* actor = GetActor();
    if (!actor) return 0;
    mElapsed = std::min(mElapsed + 0.001f * gameMs, mDuration);
    // An actor at rest has no duration: it takes the target pose at once.
    const float t = mDuration > 0.0f ? mElapsed / mDuration : 1.0f;

    actor->SetPosition(mStartPos + (mTargetPos - mStartPos) * t);
    if (mbUseQuaternions) {
        const CQuaternion q = Blend(mStartRot, mTargetRot, t);
        CVector3 axis;
        float angle = 0.0f;
        CQuaternion::ToAxisAngle(q, axis, angle);
        CMatrix3 rotation;
        CMatrix3::SetAxisAngle(rotation, axis, angle);
        actor->SetWorldRotation(rotation);
    } else {
        const CVector3 angles = mStartAngles + (mTargetAngles - mStartAngles) * t;
        actor->Pitch(angles.x - mAppliedAngles.x);
        actor->Roll(angles.y - mAppliedAngles.y);
        actor->Yaw(angles.z - mAppliedAngles.z);
        mAppliedAngles = angles;
    }
    if (mElapsed < mDuration) return 0;

    if (mbSnap) actor->SetWorldRotation(mFinalRot);
    if (mbPlayAnimation)
        if (CAnimationCtrl* animator = GetAnimator()) animator->AnimateActor(actor, mAnimation);
    LowerActivation();
    return 0;
}
