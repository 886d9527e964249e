#include "motion/YawAndZCtrl.h"

#include <cmath>

#include "core/Utilities.h"
#include "engine3d/SGNode.h"
#include "god/Actor.h"
#include "input/InputEvent.h"
#include "motion/FlightAxes.h"
#include "motion/FlightModelInfo.h"

namespace {

const char* const kRaiseRate = "raiserate";
const char* const kYawRate = "yawrate";
const char* const kHeightTolerance = "heighttolerance";

// Below this squared length a direction has no horizontal part to steer by.
constexpr float kMinHorizontal = 1e-6f;

// The value moved toward the target by at most the step, stopping on it.
float MoveToward(float value, float target, float step)
{
    if (value < target) return std::fmin(value + step, target);
    if (value > target) return std::fmax(value - step, target);
    return value;
}

}  // namespace

float WrapHeading(float heading)
{
    if (!std::isfinite(heading)) return 0.0f;
    // The remainder is exact, so one period off gives what one subtraction
    // or addition of 2π gives.
    if (heading >= kTwoPi) heading = std::fmod(heading, kTwoPi);
    if (heading < 0.0f) {
        heading = std::fmod(heading, kTwoPi);
        if (heading < 0.0f) heading += kTwoPi;
    }
    return heading;
}

CYawAndZCtrl::CYawAndZCtrl()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

void CYawAndZCtrl::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const char* name : {kRaiseRate, kYawRate, kHeightTolerance}) names.insert(name);
    CGameObject::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CYawAndZCtrl::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CYawAndZCtrl::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kRaiseRate)
        value.SetFloat(mRaiseRate);
    else if (name == kYawRate)
        value.SetFloat(mYawRate * kRadiansToDegrees);
    else if (name == kHeightTolerance)
        value.SetFloat(mHeightTolerance);
    else
        return CFlightModel::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CYawAndZCtrl::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kRaiseRate)
        mRaiseRate = value.AsFloat();
    else if (name == kYawRate)
        mYawRate = value.AsFloat() * kDegreesToRadians;
    else if (name == kHeightTolerance)
        mHeightTolerance = value.AsFloat();
    else
        return CFlightModel::SetBuiltinProperty(name, value);
    return kPropertyHandled;
}

void CYawAndZCtrl::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kRaiseRate] = CValue(mRaiseRate);
    properties[kYawRate] = CValue(mYawRate * kRadiansToDegrees);
    properties[kHeightTolerance] = CValue(mHeightTolerance);
    CFlightModel::GetBuiltinProperties(properties);
}

int32_t CYawAndZCtrl::SetFlightInfo(CFlightModelInfo* info)
{
    if (info) {
        mMaxVelocity = info->maxVelocity;
        mYawRate = info->yawRate;
        mRaiseRate = info->raiseRate;
        mMaxInducedRoll = info->maxInducedRoll;
        mMaxInducedPitch = info->maxInducedPitch;
        mInducedRollRate = info->inducedRollRate;
        mInducedPitchRate = info->inducedPitchRate;
        mHeightTolerance = info->heightTolerance;
    }
    return CFlightModel::SetFlightInfo(info);
}

bool CYawAndZCtrl::OnJoystickEvent(CJoystickEvent& event, CJoystickEventSource*)
{
    const float z = event.GetAxis3();
    mThrottle = z < 0.0f ? 0.0f : z;
    mSteering = event.GetX();
    mClimb = -event.GetY();
    return true;
}

int32_t CYawAndZCtrl::Update(float, float gameMs)
{
    float dt = 0.0f;
    CActor* actor = BeginStep(gameMs, dt);
    if (!actor) return 0;
    CSGNode* node = actor->GetNode();

    // The heading: from the nose, or from the belly when the nose points
    // straight up or down.
    CVector3 f;
    actor->GetForwardVector(f);
    f.z = 0.0f;
    if (f.LengthSquared() < kMinHorizontal) {
        f = -GetNodeWorldOrientation(node)->GetRow(2);
        f.z = 0.0f;
        if (f.LengthSquared() < kMinHorizontal) return 0;
    }
    f.Normalize();
    float heading = -FastAtan2(f.x, f.y);
    const float turned = heading + dt * mSteering * mYawRate;
    if (std::isfinite(turned)) heading = turned;  // a turn that is no number keeps the heading
    heading = WrapHeading(heading);

    // Heading 0 is exactly the world's axes.
    const float c = heading == 0.0f ? 1.0f : FastCos(heading);
    const float s = heading == 0.0f ? 0.0f : FastSin(heading);
    SFlightAxes axes{CVector3(c, s, 0.0f), CVector3(-s, c, 0.0f), CVector3(0.0f, 0.0f, 1.0f)};

    CVector3 velocity = axes.forward * (mMaxVelocity * mThrottle);
    velocity.z = mRaiseRate * mClimb;
    actor->SetVelocity(velocity);
    actor->SetPosition(CVector3::FromArray(GetNodeWorldPosition(node)) + velocity * dt);

    // The lean follows the stick at the induced rates.
    const float rollTarget = -mSteering * mMaxInducedRoll;
    const float pitchTarget = std::fabs(mClimb) < mHeightTolerance ? 0.0f : mClimb * mMaxInducedPitch;
    mInducedRoll = MoveToward(mInducedRoll, rollTarget, dt * mInducedRollRate);
    mInducedPitch = MoveToward(mInducedPitch, pitchTarget, dt * mInducedPitchRate);
    axes.Pitch(mInducedPitch);
    axes.Roll(mInducedRoll);
    actor->SetWorldRotation(axes.ToMatrix());
    return 0;
}
