#include "motion/TurretCtrl.h"

#include <cmath>
#include <iterator>

#include "engine3d/SGNode.h"
#include "god/Actor.h"
#include "input/InputEvent.h"
#include "motion/FlightAxes.h"
#include "motion/FlightModelInfo.h"

namespace {

const char* const kAxis = "axis";
const char* const kMinAngle = "minangle";
const char* const kMaxAngle = "maxangle";
const char* const kTurretRotationRate = "rotationrate";
const char* const kJoyAxis = "joyaxis";

// Indexed by the axis values.
const char* const kRotationAxisNames[] = {"x", "y", "z", "-x", "-y", "-z"};
const char* const kJoystickAxisNames[] = {"x", "y", "z", "zrot"};

// Steps smaller than this do not turn the turret.
constexpr float kMinStep = 0.0001f;

// The index of the name in the table (compared exactly), or -1.
template <size_t N>
int FindName(const char* const (&names)[N], const std::string& text)
{
    for (size_t i = 0; i < N; ++i)
        if (text == names[i]) return static_cast<int>(i);
    return -1;
}

bool IsZAxis(uint8_t axis) { return axis == CTurretCtrl::kAxisZ || axis == CTurretCtrl::kAxisMinusZ; }

}  // namespace

CTurretCtrl::CTurretCtrl()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

void CTurretCtrl::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const char* name : {kAxis, kMinAngle, kMaxAngle, kTurretRotationRate, kJoyAxis}) names.insert(name);
    CGameObject::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CTurretCtrl::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CTurretCtrl::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kAxis)
        value.SetString(kRotationAxisNames[mAxis]);
    else if (name == kMinAngle)
        value.SetFloat(mMinAngle * kRadiansToDegrees);
    else if (name == kMaxAngle)
        value.SetFloat(mMaxAngle * kRadiansToDegrees);
    else if (name == kTurretRotationRate)
        value.SetFloat(mRotationRate * kRadiansToDegrees);
    else if (name == kJoyAxis)
        value.SetString(kJoystickAxisNames[mJoyAxis]);
    else
        return CFlightModel::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CTurretCtrl::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kAxis) {
        const int axis = FindName(kRotationAxisNames, value.ToString());
        if (axis < 0) return kPropertyRefused;
        mAxis = static_cast<uint8_t>(axis);
    } else if (name == kMinAngle) {
        mMinAngle = value.AsFloat() * kDegreesToRadians;
    } else if (name == kMaxAngle) {
        mMaxAngle = value.AsFloat() * kDegreesToRadians;
    } else if (name == kTurretRotationRate) {
        mRotationRate = value.AsFloat() * kDegreesToRadians;
    } else if (name == kJoyAxis) {
        const int axis = FindName(kJoystickAxisNames, value.ToString());
        if (axis < 0) return kPropertyRefused;
        mJoyAxis = static_cast<uint8_t>(axis);
    } else {
        return CFlightModel::SetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

void CTurretCtrl::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kAxis] = CValue(kRotationAxisNames[mAxis]);
    properties[kMinAngle] = CValue(mMinAngle * kRadiansToDegrees);
    properties[kMaxAngle] = CValue(mMaxAngle * kRadiansToDegrees);
    properties[kTurretRotationRate] = CValue(mRotationRate * kRadiansToDegrees);
    properties[kJoyAxis] = CValue(kJoystickAxisNames[mJoyAxis]);
    CFlightModel::GetBuiltinProperties(properties);
}

int32_t CTurretCtrl::SetActor(CActor* actor)
{
    if (actor) mAngle = 0.0f;
    return CFlightModel::SetActor(actor);
}

int32_t CTurretCtrl::SetFlightInfo(CFlightModelInfo* info)
{
    if (info) {
        mMinAngle = info->turretData.x;
        mMaxAngle = info->turretData.y;
        mRotationRate = info->turretData.z;
        const int axis = FindName(kRotationAxisNames, info->rotationAxis);
        if (axis >= 0) mAxis = static_cast<uint8_t>(axis);
        const int joyAxis = FindName(kJoystickAxisNames, info->joystickAxis);
        if (joyAxis >= 0) mJoyAxis = static_cast<uint8_t>(joyAxis);
    }
    CFlightModel::SetFlightInfo(info);
    return 0;
}

bool CTurretCtrl::OnJoystickEvent(CJoystickEvent& event, CJoystickEventSource*)
{
    switch (mJoyAxis) {
    case kJoyY: mStick = event.GetY(); break;
    case kJoyZ: mStick = event.GetAxis3(); break;
    case kJoyZRot: mStick = event.GetAxis6(); break;
    default: mStick = event.GetX(); break;
    }
    // About z the stick works the other way round.
    if (IsZAxis(mAxis)) mStick = -mStick;
    return true;
}

int32_t CTurretCtrl::Update(float, float gameMs)
{
    float dt = 0.0f;
    CActor* actor = BeginStep(gameMs, dt);
    if (!actor) return 0;
    CSGNode* node = actor->GetNode();

    float step = mRotationRate * mStick * dt;
    if (!(std::fabs(step) >= kMinStep)) return 0;
    if (mMinAngle <= mMaxAngle) {
        // The last step before a limit ends exactly on it.
        const float next = mAngle + step;
        if (next <= mMinAngle)
            step = mMinAngle - mAngle;
        else if (next >= mMaxAngle)
            step = mMaxAngle - mAngle;
        if (!(std::fabs(step) >= kMinStep)) return 0;
    }

    SFlightAxes axes = SFlightAxes::FromMatrix(node->GetLocalRotation());
    switch (mAxis) {
    case kAxisX:
    case kAxisMinusX: axes.Pitch(step); break;
    case kAxisY:
    case kAxisMinusY: axes.Roll(step); break;
    default: axes.Yaw(-step); break;  // the right axis turns away from the nose
    }
    mAngle += step;
    actor->SetRotation(axes.ToMatrix());
    return 0;
}
