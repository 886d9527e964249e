#include "motion/MouseRotateCtrl.h"

#include "core/ValueList.h"
#include "god/Actor.h"
#include "motion/MotionUnits.h"
#include "motion/ScriptMethodTable.h"

namespace {

const SScriptMethod kMouseRotateMethods[] = {
    {"SetSensitivity", &MouseMethod<CMouseRotateCtrl, &CMouseRotateCtrl::SetSensitivity>},
    {"MapAxis1", &MouseAxisMethod<CMouseRotateCtrl, &CMouseRotateCtrl::MapAxis, 1>},
    {"MapAxis2", &MouseAxisMethod<CMouseRotateCtrl, &CMouseRotateCtrl::MapAxis, 2>},
    {"ReverseAxis1", &MouseAxisMethod<CMouseRotateCtrl, &CMouseRotateCtrl::ReverseAxis, 1>},
    {"ReverseAxis2", &MouseAxisMethod<CMouseRotateCtrl, &CMouseRotateCtrl::ReverseAxis, 2>},
    {"RequireLMB", &MouseMethod<CMouseRotateCtrl, &CMouseRotateCtrl::RequireLMB>},
};

// Indexed by the map values; the name is also what the mapping reports.
constexpr const char* kTurnNames[4] = {"", "pitch", "yaw", "roll"};

}  // namespace

CMouseRotateCtrl::CMouseRotateCtrl(float sensitivity, uint8_t reverseFlags)
    : mAxes("rotate", sensitivity, reverseFlags, kMapYaw, kMapPitch)
{
}

int32_t CMouseRotateCtrl::RegisterDispatchMethods()
{
    RegisterMethods(*this, kMouseRotateMethods);
    return CBindableController::RegisterDispatchMethods();
}

int32_t CMouseRotateCtrl::UnregisterDispatchMethods()
{
    UnregisterMethods(*this, kMouseRotateMethods);
    return CBindableController::UnregisterDispatchMethods();
}

void CMouseRotateCtrl::GetDebugInfo(CPropertyMap& info)
{
    CBindableController::GetDebugInfo(info);
    mAxes.AddDebugInfo(info);
}

int32_t CMouseRotateCtrl::SetSensitivity(const CValueList& args) { return mAxes.SetSensitivity(args, 1.0f); }

int32_t CMouseRotateCtrl::MapAxis(int axis, const CValueList& args)
{
    return mAxes.MapAxis(axis, args, kTurnNames, kTurnNames, "Mouse move axis %d mapped to %s.",
                         "Mouse move axis %d mapped to no rotation.");
}

int32_t CMouseRotateCtrl::ReverseAxis(int axis, const CValueList& args) { return mAxes.ReverseAxis(axis, args); }

int32_t CMouseRotateCtrl::RequireLMB(const CValueList& args) { return mAxes.RequireLeftButton(args, "rotation"); }

bool CMouseRotateCtrl::OnButtonEvent(CButtonEvent& event, CButtonEventSource*)
{
    if (event.GetButton() == 0) mbLeftButtonDown = event.IsPressed() == 1 ? 1 : 0;
    return true;
}

void CMouseRotateCtrl::Turn(uint8_t map, float degrees)
{
    CActor* actor = GetActor();
    const float radians = degrees * kDegreesToRadians;
    switch (map) {
    case kMapPitch: actor->Pitch(radians); break;
    case kMapYaw: actor->Yaw(radians); break;
    case kMapRoll: actor->Roll(radians); break;
    default: break;
    }
}

bool CMouseRotateCtrl::OnMouseEvent(CMouseEvent& event, CMouseEventSource*)
{
    if (!GetActor()) return true;
    if (mAxes.IsLeftButtonRequired() && !mbLeftButtonDown) return true;
    float first = event.GetX() / mAxes.GetSensitivity();
    float second = event.GetY() / mAxes.GetSensitivity();
    if (mAxes.IsReversed(1)) first = -first;
    if (mAxes.IsReversed(2)) second = -second;
    Turn(mAxes.GetMap(1), first);
    Turn(mAxes.GetMap(2), second);
    return true;
}
