#include "motion/MovingOrbitCtrl.h"

#include <cmath>

#include "core/Utilities.h"
#include "god/Actor.h"
#include "motion/MotionUnits.h"

using cameramath::Direction;
using cameramath::WorldPosition;
using cameramath::kKeyPadMinus;
using cameramath::kKeyPadPlus;
using cameramath::kKeyRightShift;

CStaticNameSet CMovingOrbitCtrl::msBuiltinNames;

namespace {

constexpr const char* kRotationRate = "rotationrate";
constexpr const char* kElevationAngle = "elevationangle";
constexpr const char* kAngle = "angle";
constexpr const char* kRadius = "radius";

}  // namespace

CMovingOrbitCtrl::CMovingOrbitCtrl()
{
    if (msBuiltinNames.empty()) {
        for (const char* name : {kRotationRate, kElevationAngle, kAngle, kRadius}) msBuiltinNames.insert(name);
        CGameObject::AddBuiltinPropertyNames(msBuiltinNames);
    }
}

void CMovingOrbitCtrl::Cleanup()
{
    CBindableController::Cleanup();
    mpFocus = nullptr;
}

uint8_t CMovingOrbitCtrl::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kRotationRate) value.SetFloat(mRotationRate * kRadiansToDegrees);
    else if (name == kElevationAngle) value.SetFloat(mElevationAngle * kRadiansToDegrees);
    else if (name == kAngle) value.SetFloat(mAngle * kRadiansToDegrees);
    else if (name == kRadius) value.SetFloat(mRadius);
    else return CBindableController::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CMovingOrbitCtrl::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kRotationRate) mRotationRate = value.AsFloat() * kDegreesToRadians;
    else if (name == kElevationAngle) mElevationAngle = value.AsFloat() * kDegreesToRadians;
    else if (name == kAngle) mAngle = value.AsFloat() * kDegreesToRadians;
    else if (name == kRadius) mRadius = value.AsFloat();
    else return CBindableController::SetBuiltinProperty(name, value);
    return kPropertyHandled;
}

void CMovingOrbitCtrl::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kRotationRate] = CValue(mRotationRate * kRadiansToDegrees);
    properties[kElevationAngle] = CValue(mElevationAngle * kRadiansToDegrees);
    properties[kAngle] = CValue(mAngle * kRadiansToDegrees);
    properties[kRadius] = CValue(mRadius);
    CBindableController::GetBuiltinProperties(properties);
}

CPropertyNameSet& CMovingOrbitCtrl::GetBuiltinPropertyNames() { return msBuiltinNames; }

bool CMovingOrbitCtrl::OnKeyboardEvent(CKeyboardEvent& event, CKeyboardEventSource*)
{
    const bool pressed = (event.mFlags & CKeyboardEvent::kKeyPressed) != 0;
    if (event.mKeyCode == kKeyRightShift) {
        mKeySpeed = pressed ? mKeySpeed * 2.0f : mKeySpeed * 0.5f;
    } else if (event.mKeyCode == kKeyPadPlus || event.mKeyCode == kKeyPadMinus) {
        if (pressed) mRadiusRate.Press((event.mKeyCode == kKeyPadPlus ? -0.8f : 0.8f) * mKeySpeed);
        else mRadiusRate.Release();
    }
    return true;
}

int32_t CMovingOrbitCtrl::Bind(const std::string& roleName, CActor* actor)
{
    if (NormalizedKey(roleName) == "focus") {
        mpFocus = actor;
        if (actor) {
            const float radius = actor->GetBoundingRadius();
            mRadius = radius > 0.0f ? 4.0f * radius : 10.0f;
        }
    }
    return CBindableController::Bind(roleName, actor);
}

int32_t CMovingOrbitCtrl::Unbind(const std::string& roleName)
{
    if (NormalizedKey(roleName) == "focus") mpFocus = nullptr;
    return CBindableController::Unbind(roleName);
}

void CMovingOrbitCtrl::AdjustPosition(CVector3&) {}

int32_t CMovingOrbitCtrl::Update(float realMs, float)
{
    CActor* camera = GetActor();
    if (!camera || !mpFocus) return 0;
    const float dt = 0.001f * realMs;
    // One remainder in place of repeated steps: the same angle, and no
    // loop that a huge rate or time could keep running.
    mAngle = std::fmod(mAngle + mRotationRate * dt, kFullCircle);
    if (mAngle < 0.0f) mAngle += kFullCircle;
    if (!(mAngle < kFullCircle)) mAngle = 0.0f;
    CVector3 place = WorldPosition(mpFocus) + Direction(mAngle, mElevationAngle) * mRadius;
    AdjustPosition(place);
    camera->SetPosition(place);
    camera->LookAtActor(mpFocus);
    mRadius += mRadiusRate.Step(dt);
    return 0;
}

void CMovingOrbitTerrainCtrl::AdjustPosition(CVector3& position) { mClearance.Adjust(position); }
