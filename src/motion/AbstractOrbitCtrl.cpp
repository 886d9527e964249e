#include "motion/AbstractOrbitCtrl.h"

#include <cmath>

#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "god/Actor.h"
#include "motion/CameraMath.h"

using cameramath::Direction;
using cameramath::WorldPosition;
using cameramath::WorldRotation;
using cameramath::kKeyPadMinus;
using cameramath::kKeyPadPlus;
using cameramath::kKeyRightShift;

namespace {

// Shared by every abstract orbit; the first key event sets it.
float gOrbitKeySpeedFactor = 1.0f;

constexpr const char* kCommandNames[] = {"BeginZoomIn", "EndZoomIn", "BeginZoomOut", "EndZoomOut"};

CAbstractOrbitCtrl* AsOrbit(CImplementsDispatchMethods* object) { return dynamic_cast<CAbstractOrbitCtrl*>(object); }

int32_t OrientWithFocusMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CAbstractOrbitCtrl* orbit = AsOrbit(object)) orbit->OrientWithFocus(true);
    return 0;
}

int32_t OrientTowardFocusMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CAbstractOrbitCtrl* orbit = AsOrbit(object)) orbit->OrientWithFocus(false);
    return 0;
}

int32_t ActivateFixedPosMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CAbstractOrbitCtrl* orbit = AsOrbit(object)) orbit->ActivateFixedPos(true);
    return 0;
}

int32_t ActivateActorPosMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CAbstractOrbitCtrl* orbit = AsOrbit(object)) orbit->ActivateFixedPos(false);
    return 0;
}

int32_t SetOrbitDistanceMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    if (CAbstractOrbitCtrl* orbit = AsOrbit(object)) orbit->SetOrbitDistance(args);
    return 0;
}

int32_t BeginZoomInCommand(void* owner, CValueList&, std::string&, int32_t&)
{
    static_cast<CAbstractOrbitCtrl*>(owner)->BeginZoom(-0.8f);
    return 0;
}

int32_t BeginZoomOutCommand(void* owner, CValueList&, std::string&, int32_t&)
{
    static_cast<CAbstractOrbitCtrl*>(owner)->BeginZoom(0.8f);
    return 0;
}

int32_t EndZoomCommand(void* owner, CValueList&, std::string&, int32_t&)
{
    static_cast<CAbstractOrbitCtrl*>(owner)->EndZoom();
    return 0;
}

}  // namespace

void CAbstractOrbitCtrl::Cleanup()
{
    CBindableController::Cleanup();
    mpFocus = nullptr;
}

int32_t CAbstractOrbitCtrl::RegisterDispatchMethods()
{
    RegisterMethod("OrientWithFocus", &OrientWithFocusMethod);
    RegisterMethod("OrientTowardFocus", &OrientTowardFocusMethod);
    RegisterMethod("ActivateFixedPos", &ActivateFixedPosMethod);
    RegisterMethod("ActivateActorPos", &ActivateActorPosMethod);
    RegisterMethod("SetOrbitDistance", &SetOrbitDistanceMethod);
    return CBindableController::RegisterDispatchMethods();
}

int32_t CAbstractOrbitCtrl::UnregisterDispatchMethods()
{
    for (const char* name :
         {"OrientWithFocus", "OrientTowardFocus", "ActivateFixedPos", "ActivateActorPos", "SetOrbitDistance"})
        UnregisterMethod(name);
    return CBindableController::UnregisterDispatchMethods();
}

int32_t CAbstractOrbitCtrl::RegisterCommands(CCommandSource* source)
{
    if (!source) return 0;
    source->RegisterCommand(kCommandNames[0], "", this, &BeginZoomInCommand);
    source->RegisterCommand(kCommandNames[1], "", this, &EndZoomCommand);
    source->RegisterCommand(kCommandNames[2], "", this, &BeginZoomOutCommand);
    source->RegisterCommand(kCommandNames[3], "", this, &EndZoomCommand);
    return 0;
}

int32_t CAbstractOrbitCtrl::UnregisterCommands(CCommandSource* source)
{
    // By their plain names: a quoted name matches no command, and the
    // commands would outlive their owner.
    if (!source) return 0;
    for (const char* name : kCommandNames) source->RemoveOwnedCommands(name, this);
    return 0;
}

void CAbstractOrbitCtrl::OrientWithFocus(bool on)
{
    if (on == (mbOrientWithFocus != 0)) return;
    LogString(on ? "Orienting with focus..." : "Orienting towards focus...", kLogInfo);
    mbOrientWithFocus = on ? 1 : 0;
}

void CAbstractOrbitCtrl::ActivateFixedPos(bool on)
{
    if (on == (mbFixedPosition != 0)) return;
    LogString(on ? "Activate with fixed position..." : "Activate with actor position...", kLogInfo);
    mbFixedPosition = on ? 1 : 0;
}

void CAbstractOrbitCtrl::SetOrbitDistance(const CValueList& args)
{
    if (args.GetCount() < 1) {
        LogString("SetOrbitDistance requires one argument (the distance of the orbiting actor from the orbited actor).",
                  kLogInfo);
        return;
    }
    const CValue& value = args.GetAt(0);
    if (!value.IsInteger()) {
        LogString("SetOrbitDistance requires a numerical argument (the distance of the orbiting actor from the "
                  "orbited actor).",
                  kLogInfo);
        return;
    }
    mDistance = value.AsFloat();
    Log(kLogInfo, "Orbital distance set to %f meters.", mDistance);
}

void CAbstractOrbitCtrl::BeginZoom(float rate)
{
    mZoomRate = rate;
    mZoomDamping = 1.0f;
}

bool CAbstractOrbitCtrl::OnKeyboardEvent(CKeyboardEvent& event, CKeyboardEventSource*)
{
    const bool pressed = (event.mFlags & CKeyboardEvent::kKeyPressed) != 0;
    if (event.mKeyCode == kKeyRightShift) {
        gOrbitKeySpeedFactor = pressed ? 2.0f : 1.0f;
    } else if (event.mKeyCode == kKeyPadPlus || event.mKeyCode == kKeyPadMinus) {
        if (pressed) BeginZoom((event.mKeyCode == kKeyPadPlus ? -0.8f : 0.8f) * gOrbitKeySpeedFactor);
        else EndZoom();
    }
    return true;
}

bool CAbstractOrbitCtrl::OnMouseEvent(CMouseEvent& event, CMouseEventSource*)
{
    if (!GetActor()) return false;
    float x = event.GetX() / mMouseDivisor;
    float y = event.GetY() / mMouseDivisor;
    // Jitter below one count, and values that are no numbers, change nothing.
    if (!(x <= -1.0f || x >= 1.0f) || !std::isfinite(x)) x = 0.0f;
    if (!(y <= -1.0f || y >= 1.0f) || !std::isfinite(y)) y = 0.0f;
    mHeadingRate += 0.005f * x;
    mElevationRate += 0.005f * -y;
    return true;
}

int32_t CAbstractOrbitCtrl::Bind(const std::string& roleName, CActor* actor)
{
    if (NormalizedKey(roleName) != "focus") return CBindableController::Bind(roleName, actor);
    CActor* camera = GetActor();
    if (actor) {
        if (mbFixedPosition || !camera) {
            const float radius = actor->GetBoundingRadius();
            mDistance = radius > 0.0f ? 4.0f * radius : 1.0f;
        } else {
            CVector3 v = WorldPosition(actor) - WorldPosition(camera);
            const float length = v.Length();
            // A camera on the focus gives no direction: the angles stay.
            if (length > 0.0f) {
                mHeading = FastAtan2(v.x / length, v.y / length);
                mElevation = FastAcos(-v.z / length) - 1.57f;
                mDistance = camera->DistanceTo(actor);
            }
        }
    }
    mpFocus = actor;
    return CBindableController::Bind(roleName, actor);
}

int32_t CAbstractOrbitCtrl::Unbind(const std::string& roleName)
{
    if (NormalizedKey(roleName) == "focus") mpFocus = nullptr;
    return CBindableController::Unbind(roleName);
}

int32_t CAbstractOrbitCtrl::Update(float realMs, float)
{
    CActor* camera = GetActor();
    if (!camera || !mpFocus) return 0;
    const float dt = 0.001f * realMs;
    // 1
    mHeading += mHeadingRate * dt;
    mElevation += mElevationRate * dt;
    mDistance += dt * mDistance * mZoomRate;
    mZoomRate *= mZoomDamping;
    mHeadingRate *= 0.95f;
    mElevationRate *= 0.95f;
    // 2
    if (mbOrientWithFocus) {
        camera->SetRotation(WorldRotation(mpFocus));
    } else {
        CMatrix3 rotation;
        CVector3 row0 = rotation.GetRow(0);
        CVector3 row1 = rotation.GetRow(1);
        CVector3 row2 = rotation.GetRow(2);
        float c = FastCos(-mHeading);
        float s = FastSin(-mHeading);
        const CVector3 turned0 = row0 * c + row1 * s;
        row1 = row1 * c - row0 * s;
        row0 = turned0;
        c = FastCos(mElevation);
        s = FastSin(mElevation);
        const CVector3 turned1 = row1 * c + row2 * s;
        row2 = row2 * c - row1 * s;
        row1 = turned1;
        rotation.SetRow(0, row0);
        rotation.SetRow(1, row1);
        rotation.SetRow(2, row2);
        camera->SetRotation(rotation);
    }
    // 3
    const CVector3 place = WorldPosition(mpFocus) - Direction(mHeading, mElevation) * mDistance;
    camera->SetPositionX(place.x);
    camera->SetPositionY(place.y);
    camera->SetPositionZ(place.z);
    return 0;
}
