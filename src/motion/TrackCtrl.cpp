#include "motion/TrackCtrl.h"

#include "core/Utilities.h"
#include "god/Actor.h"

using cameramath::TryNormalize;
using cameramath::WorldPosition;
using cameramath::kKeyPadDivide;
using cameramath::kKeyPadMinus;
using cameramath::kKeyPadMultiply;
using cameramath::kKeyPadPlus;
using cameramath::kKeyRightShift;

CStaticNameSet CTrackCtrl::msBuiltinNames;

namespace {

constexpr const char* kTrackZoom = "zoom";
constexpr const char* kTrackElevation = "elevation";

}  // namespace

CTrackCtrl::CTrackCtrl()
{
    if (msBuiltinNames.empty()) {
        msBuiltinNames.insert(kTrackZoom);
        msBuiltinNames.insert(kTrackElevation);
        CGameObject::AddBuiltinPropertyNames(msBuiltinNames);
    }
}

void CTrackCtrl::Cleanup()
{
    CBindableController::Cleanup();
    mpFocus = nullptr;
    mpLink = nullptr;
}

uint8_t CTrackCtrl::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kTrackZoom) value.SetFloat(mZoom);
    else if (name == kTrackElevation) value.SetFloat(mElevation);
    else return CBindableController::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CTrackCtrl::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kTrackZoom) mZoom = value.AsFloat();
    else if (name == kTrackElevation) mElevation = value.AsFloat();
    else return CBindableController::SetBuiltinProperty(name, value);
    return kPropertyHandled;
}

void CTrackCtrl::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kTrackZoom] = CValue(mZoom);
    properties[kTrackElevation] = CValue(mElevation);
    CBindableController::GetBuiltinProperties(properties);
}

CPropertyNameSet& CTrackCtrl::GetBuiltinPropertyNames() { return msBuiltinNames; }

bool CTrackCtrl::OnKeyboardEvent(CKeyboardEvent& event, CKeyboardEventSource*)
{
    const bool pressed = (event.mFlags & CKeyboardEvent::kKeyPressed) != 0;
    switch (event.mKeyCode) {
    case kKeyRightShift:
        mKeySpeed = pressed ? 20.0f : 10.0f;
        break;
    case kKeyPadDivide:
    case kKeyPadMultiply:
        if (pressed) mElevationRate.Press((event.mKeyCode == kKeyPadDivide ? 0.8f : -0.8f) * mKeySpeed);
        else mElevationRate.Release();
        break;
    case kKeyPadPlus:
    case kKeyPadMinus:
        if (pressed) mZoomRate.Press((event.mKeyCode == kKeyPadPlus ? 0.8f : -0.8f) * mKeySpeed);
        else mZoomRate.Release();
        break;
    default:
        break;
    }
    return true;
}

int32_t CTrackCtrl::Bind(const std::string& roleName, CActor* actor)
{
    const std::string role = NormalizedKey(roleName);
    if (role == "focus") {
        mpFocus = actor;
        if (actor) {
            const float radius = actor->GetBoundingRadius();
            mElevation = 0.5f * radius;
            mZoom = 2.0f * radius;
        }
    } else if (role == "link") {
        mpLink = actor;
    }
    return CBindableController::Bind(roleName, actor);
}

int32_t CTrackCtrl::Unbind(const std::string& roleName)
{
    const std::string role = NormalizedKey(roleName);
    if (role == "focus") mpFocus = nullptr;
    else if (role == "link") mpLink = nullptr;
    return CBindableController::Unbind(roleName);
}

void CTrackCtrl::AdjustPosition(CVector3&) {}

int32_t CTrackCtrl::Update(float realMs, float)
{
    CActor* camera = GetActor();
    if (!camera || !mpLink || !mpFocus) return 0;
    const float dt = 0.001f * realMs;
    const CVector3 focus = WorldPosition(mpFocus);
    // Focus and link at one point give no direction: the camera stays.
    CVector3 away = focus - WorldPosition(mpLink);
    if (TryNormalize(away)) {
        CVector3 place = focus + away * mZoom + CVector3(0.0f, 0.0f, mElevation);
        AdjustPosition(place);
        camera->SetLocalPosition(place);
        camera->LookAtActor(mpLink);
    }
    mZoom += mZoomRate.Step(dt);
    mElevation += mElevationRate.Step(dt);
    return 0;
}

void CTrackTerrainCtrl::AdjustPosition(CVector3& position) { mClearance.Adjust(position); }
