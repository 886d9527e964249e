#include "motion/ChaseCtrl.h"

#include <cmath>

#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "engine3d/SGNode.h"
#include "god/Actor.h"

using cameramath::RotateMatrix;
using cameramath::RotateVector;
using cameramath::TryNormalize;
using cameramath::WorldPosition;
using cameramath::WorldRotation;
using cameramath::kKeyPadDivide;
using cameramath::kKeyPadMinus;
using cameramath::kKeyPadMultiply;
using cameramath::kKeyPadPlus;
using cameramath::kKeyRightShift;
using cameramath::kMinTurnAngle;
using cameramath::kMinTurnAxis;

CStaticNameSet CChaseCtrl::msBuiltinNames;

namespace {

// Shared by every chase camera; the first key event sets it.
float gChaseKeySpeedFactor = 1000.0f;

constexpr const char* kZoom = "zoom";
constexpr const char* kElevation = "elevation";
constexpr const char* kFocalDistance = "focaldistance";
constexpr const char* kHeadingSpring = "headingspring";
constexpr const char* kRollSpring = "rollspring";

CChaseCtrl* AsChase(CImplementsDispatchMethods* object) { return dynamic_cast<CChaseCtrl*>(object); }

int32_t BeginZoomIn(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CChaseCtrl* chase = AsChase(object)) chase->BeginZoom(-10.0f);
    return 0;
}

int32_t BeginZoomOut(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CChaseCtrl* chase = AsChase(object)) chase->BeginZoom(10.0f);
    return 0;
}

int32_t EndZoomMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CChaseCtrl* chase = AsChase(object)) chase->EndZoom();
    return 0;
}

int32_t SetZoomDampingMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    CChaseCtrl* chase = AsChase(object);
    if (!chase) return 0;
    if (args.GetCount() != 1) {
        LogString("Specify zoom damping as a single floating-point argument.", kLogInfo);
        return 0;
    }
    chase->SetZoomDamping(args.GetAt(0).AsFloat());
    return 0;
}

int32_t UseGameTimeMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    CChaseCtrl* chase = AsChase(object);
    if (!chase) return 0;
    if (args.GetCount() > 1) {
        LogString("Call UseGameTime [ boolean ]: there is one optional argument.", kLogInfo);
        return 0;
    }
    chase->UseGameTime(args.GetCount() == 0 || args.GetAt(0).AsBool());
    return 0;
}

// The focus's chase settings, in their normal form and made with the
// program: a bind in play (a view change) reads them by name.
const std::string kFocusZoom = "chasezoom";
const std::string kFocusElevation = "chaseelevation";
const std::string kFocusFocalDistance = "chasefocaldistance";
const std::string kFocusHeadingSpring = "chaseheadingspring";
const std::string kFocusRollSpring = "chaserollspring";

bool ReadFloat(CActor* focus, const std::string& normalName, float& field)
{
    const CValue value = focus->GetNormalProperty(normalName);
    if (value.IsEmpty()) return false;
    field = value.AsFloat();
    return true;
}

}  // namespace

CChaseCtrl::CChaseCtrl()
{
    if (msBuiltinNames.empty()) {
        for (const char* name : {kZoom, kElevation, kFocalDistance, kHeadingSpring, kRollSpring})
            msBuiltinNames.insert(name);
        CGameObject::AddBuiltinPropertyNames(msBuiltinNames);
    }
}

float CChaseCtrl::GetKeySpeedFactor() { return gChaseKeySpeedFactor; }

void CChaseCtrl::Cleanup()
{
    CBindableController::Cleanup();
    mpFocus = nullptr;
    mZoomRate = {0.0f, SDampedRate::kReleaseDamping};
    mElevationRate = {0.0f, SDampedRate::kReleaseDamping};
}

int32_t CChaseCtrl::RegisterDispatchMethods()
{
    RegisterMethod("BeginZoomIn", &BeginZoomIn);
    RegisterMethod("EndZoomIn", &EndZoomMethod);
    RegisterMethod("BeginZoomOut", &BeginZoomOut);
    RegisterMethod("EndZoomOut", &EndZoomMethod);
    RegisterMethod("SetZoomDamping", &SetZoomDampingMethod);
    RegisterMethod("UseGameTime", &UseGameTimeMethod);
    return CBindableController::RegisterDispatchMethods();
}

int32_t CChaseCtrl::UnregisterDispatchMethods()
{
    for (const char* name : {"BeginZoomIn", "EndZoomIn", "BeginZoomOut", "EndZoomOut", "SetZoomDamping", "UseGameTime"})
        UnregisterMethod(name);
    return CBindableController::UnregisterDispatchMethods();
}

uint8_t CChaseCtrl::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kZoom) value.SetFloat(mZoom);
    else if (name == kElevation) value.SetFloat(mElevation);
    else if (name == kFocalDistance) value.SetFloat(mFocalDistance);
    else if (name == kHeadingSpring) value.SetFloat(mHeadingSpring);
    else if (name == kRollSpring) value.SetFloat(mRollSpring);
    else return CBindableController::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CChaseCtrl::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kZoom) mZoom = value.AsFloat();
    else if (name == kElevation) mElevation = value.AsFloat();
    else if (name == kFocalDistance) mFocalDistance = value.AsFloat();
    else if (name == kHeadingSpring) mHeadingSpring = value.AsFloat();
    else if (name == kRollSpring) mRollSpring = value.AsFloat();
    else return CBindableController::SetBuiltinProperty(name, value);
    return kPropertyHandled;
}

void CChaseCtrl::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kZoom] = CValue(mZoom);
    properties[kElevation] = CValue(mElevation);
    properties[kFocalDistance] = CValue(mFocalDistance);
    properties[kHeadingSpring] = CValue(mHeadingSpring);
    properties[kRollSpring] = CValue(mRollSpring);
    CBindableController::GetBuiltinProperties(properties);
}

CPropertyNameSet& CChaseCtrl::GetBuiltinPropertyNames() { return msBuiltinNames; }

void CChaseCtrl::BeginZoom(float rate)
{
    mZoomRate.Press(rate);
}

void CChaseCtrl::SetZoomDamping(float damping)
{
    mConfiguredZoomDamping = damping;
    if (mZoomRate.damping != 1.0f) mZoomRate.damping = damping;
    Log(kLogInfo, "Zoom damping set to be %f.", damping);
}

void CChaseCtrl::UseGameTime(bool on)
{
    mbUseGameTime = on ? 1 : 0;
    Log(kLogInfo, "Chase controller is now using %s time.", on ? "game" : "wall-clock");
}

bool CChaseCtrl::OnKeyboardEvent(CKeyboardEvent& event, CKeyboardEventSource*)
{
    const bool pressed = (event.mFlags & CKeyboardEvent::kKeyPressed) != 0;
    switch (event.mKeyCode) {
    case kKeyRightShift:
        gChaseKeySpeedFactor = pressed ? 2000.0f : 1000.0f;
        break;
    case kKeyPadPlus:
    case kKeyPadMinus:
        if (pressed) BeginZoom((event.mKeyCode == kKeyPadPlus ? -0.01f : 0.01f) * gChaseKeySpeedFactor);
        else EndZoom();
        break;
    case kKeyPadDivide:
    case kKeyPadMultiply:
        if (pressed) mElevationRate.Press((event.mKeyCode == kKeyPadDivide ? -0.001f : 0.001f) * gChaseKeySpeedFactor);
        else mElevationRate.Release();
        break;
    default:
        break;
    }
    return true;
}

int32_t CChaseCtrl::Bind(const std::string& roleName, CActor* actor)
{
    if (NormalizedKey(roleName) == "focus") {
        mpFocus = actor;
        if (mpFocus) {
            ReadFloat(mpFocus, kFocusZoom, mZoom);
            ReadFloat(mpFocus, kFocusElevation, mElevation);
            ReadFloat(mpFocus, kFocusFocalDistance, mFocalDistance);
            ReadFloat(mpFocus, kFocusHeadingSpring, mHeadingSpring);
            ReadFloat(mpFocus, kFocusRollSpring, mRollSpring);
            const CMatrix3 rotation = WorldRotation(mpFocus);
            const CVector3 position = WorldPosition(mpFocus);
            mPreviousFocusRotation = rotation;
            mPreviousFocusPosition = position;
            mUpOffset = rotation.GetRow(2) * mElevation;
            if (CActor* camera = GetActor()) {
                const CVector3 forward = rotation.GetRow(1);
                CVector3 place = position + mUpOffset - forward * mZoom;
                AdjustPosition(place);
                camera->SetPosition(place);
                const CVector3 look = position + forward * mFocalDistance;
                const CVector3 toLook = look - place;
                CVector3 axis = CVector3::Cross(forward, toLook);
                const float angle = AngleBetween(forward, toLook);
                if (std::fabs(angle) > kMinTurnAngle && axis.LengthSquared() > kMinTurnAxis && TryNormalize(axis))
                    camera->SetWorldRotation(RotateMatrix(rotation, axis, angle));
            }
        }
    }
    return CBindableController::Bind(roleName, actor);
}

int32_t CChaseCtrl::Unbind(const std::string& roleName)
{
    if (NormalizedKey(roleName) == "focus") mpFocus = nullptr;
    return CBindableController::Unbind(roleName);
}

void CChaseCtrl::AdjustPosition(CVector3&) {}

int32_t CChaseCtrl::Update(float realMs, float gameMs)
{
    const float dt = 0.001f * (mbUseGameTime ? gameMs : realMs);
    CActor* camera = GetActor();
    if (!camera || !mpFocus || dt == 0.0f) return 0;
    const CVector3 focus = WorldPosition(mpFocus);
    const CMatrix3 focusRotation = WorldRotation(mpFocus);

    // 1
    mElevation += mElevationRate.Step(dt);
    mZoom += mZoomRate.Step(dt);
    if (mZoom < kMinZoom) mZoom = kMinZoom;
    // 2
    const CVector3 look = focus + focusRotation.GetRow(1) * mFocalDistance;
    // 3, 4: the heading spring. Where the trailing direction is undefined
    // (the camera on the focus) the camera keeps its offset, as on a
    // skipped turn.
    const CVector3 cameraPosition = WorldPosition(camera);
    CVector3 trailing = cameraPosition - mUpOffset - mPreviousFocusPosition;
    CVector3 behind = mPreviousFocusRotation.GetRow(1) * -1.0f;
    CVector3 place = cameraPosition - mUpOffset + (focus - mPreviousFocusPosition);
    if (TryNormalize(trailing) && TryNormalize(behind)) {
        const float theta = AngleBetween(behind, trailing);
        CVector3 axis = CVector3::Cross(behind, trailing);
        if (std::fabs(theta) > kMinTurnAngle && axis.LengthSquared() > kMinTurnAxis && TryNormalize(axis)) {
            trailing = RotateVector(trailing, axis, -(dt * 0.5f * mHeadingSpring * theta));
            place = focus + trailing * mZoom;
        }
    }
    // 5
    mUpOffset = focusRotation.GetRow(2) * mElevation;
    place = place + mUpOffset;
    AdjustPosition(place);
    camera->SetPosition(place);
    // 6: aim at the look point.
    CMatrix3 rotation = WorldRotation(camera);
    CVector3 toLook = look - place;
    if (TryNormalize(toLook)) {
        const CVector3 forward = rotation.GetRow(1);
        const float angle = AngleBetween(toLook, forward);
        CVector3 axis = CVector3::Cross(toLook, forward);
        if (std::fabs(angle) > kMinTurnAngle && axis.LengthSquared() > kMinTurnAxis && TryNormalize(axis)) {
            rotation = RotateMatrix(rotation, axis, -angle);
            camera->SetWorldRotation(rotation);
        }
    }
    // 7: the roll spring.
    const CVector3 up = focusRotation.Transform(CVector3(0.0f, 0.0f, 1.0f));
    const float x = CVector3::Dot(rotation.GetRow(2), up);
    const float y = -CVector3::Dot(rotation.GetRow(0), up);
    const float squared = x * x + y * y;
    if (squared > 1e-6f) {
        const float length = std::sqrt(squared);
        const float phi = FastAtan2(y / length, x / length);
        CVector3 forward = rotation.GetRow(1);
        if (TryNormalize(forward)) {
            CMatrix3 rolled = RotateMatrix(rotation, forward, -(dt * 0.5f * mRollSpring * phi));
            CVector3 r0 = rolled.GetRow(0);
            CVector3 r1 = rolled.GetRow(1);
            if (TryNormalize(r0)) {
                r1 = r1 - r0 * CVector3::Dot(r1, r0);
                if (TryNormalize(r1)) {
                    CVector3 r2 = rolled.GetRow(2);
                    r2 = r2 - r0 * CVector3::Dot(r2, r0) - r1 * CVector3::Dot(r2, r1);
                    if (TryNormalize(r2)) {
                        rolled.SetRow(0, r0);
                        rolled.SetRow(1, r1);
                        rolled.SetRow(2, r2);
                        camera->SetWorldRotation(rolled);
                    }
                }
            }
        }
    }
    // 8
    mPreviousFocusPosition = focus;
    mPreviousFocusRotation = focusRotation;
    return 0;
}

void CChaseTerrainCtrl::AdjustPosition(CVector3& position) { mClearance.Adjust(position); }
