#include "motion/MouseRotateCtrl.h"

#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "god/Actor.h"
#include "motion/MotionUnits.h"

namespace {

CMouseRotateCtrl* AsMouseRotate(CImplementsDispatchMethods* object)
{
    return dynamic_cast<CMouseRotateCtrl*>(object);
}

template <int32_t (CMouseRotateCtrl::*Method)(const CValueList&)>
int32_t Forward(CImplementsDispatchMethods* object, const CValueList& args)
{
    CMouseRotateCtrl* controller = AsMouseRotate(object);
    return controller ? (controller->*Method)(args) : 0;
}

template <int32_t (CMouseRotateCtrl::*Method)(int, const CValueList&), int Axis>
int32_t ForwardAxis(CImplementsDispatchMethods* object, const CValueList& args)
{
    CMouseRotateCtrl* controller = AsMouseRotate(object);
    return controller ? (controller->*Method)(Axis, args) : 0;
}

struct SMethod {
    const char* name;
    PFNDispatchMethod handler;
};

const SMethod kMethods[] = {
    {"SetSensitivity", &Forward<&CMouseRotateCtrl::SetSensitivity>},
    {"MapAxis1", &ForwardAxis<&CMouseRotateCtrl::MapAxis, 1>},
    {"MapAxis2", &ForwardAxis<&CMouseRotateCtrl::MapAxis, 2>},
    {"ReverseAxis1", &ForwardAxis<&CMouseRotateCtrl::ReverseAxis, 1>},
    {"ReverseAxis2", &ForwardAxis<&CMouseRotateCtrl::ReverseAxis, 2>},
    {"RequireLMB", &Forward<&CMouseRotateCtrl::RequireLMB>},
};

}  // namespace

CMouseRotateCtrl::CMouseRotateCtrl(float sensitivity, uint8_t reverseFlags)
    : mSensitivity(sensitivity != 0.0f ? sensitivity : 1.0f), mReverseFlags(reverseFlags)
{
}

int32_t CMouseRotateCtrl::RegisterDispatchMethods()
{
    for (const SMethod& method : kMethods) RegisterMethod(method.name, method.handler);
    return CBindableController::RegisterDispatchMethods();
}

int32_t CMouseRotateCtrl::UnregisterDispatchMethods()
{
    for (const SMethod& method : kMethods) UnregisterMethod(method.name);
    return CBindableController::UnregisterDispatchMethods();
}

void CMouseRotateCtrl::GetDebugInfo(CPropertyMap& info)
{
    CBindableController::GetDebugInfo(info);
    info["InvertAxis1"] = CValue((mReverseFlags & kReverseAxis1) != 0);
    info["InvertAxis2"] = CValue((mReverseFlags & kReverseAxis2) != 0);
    info["Sensitivity"] = CValue(mSensitivity);
}

int32_t CMouseRotateCtrl::SetSensitivity(const CValueList& args)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const float value = args.GetAt(0).AsFloat();
    if (value >= 1.0f && value <= 255.0f) {
        mSensitivity = value;
        Log(kLogInfo, "Mouse rotate sensitivity is now %d", static_cast<int>(value));
        return 0;
    }
    Log(kLogError, "Illegal sensitivity value \"%f\" specified in \"SetMouseSensitivity\" command", value);
    return 1;
}

int32_t CMouseRotateCtrl::MapAxis(int axis, const CValueList& args)
{
    const std::string name = args.GetCount() > 0 ? NormalizedKey(args.GetAt(0).ToString()) : std::string();
    uint8_t map = kMapNone;
    if (name == "yaw") map = kMapYaw;
    else if (name == "pitch") map = kMapPitch;
    else if (name == "roll") map = kMapRoll;
    (axis == 1 ? mAxis1Map : mAxis2Map) = map;
    if (map != kMapNone) Log(kLogInfo, "Mouse move axis %d mapped to %s.", axis, name.c_str());
    else Log(kLogInfo, "Mouse move axis %d mapped to no rotation.", axis);
    return 0;
}

int32_t CMouseRotateCtrl::ReverseAxis(int axis, const CValueList& args)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const uint8_t bit = axis == 1 ? kReverseAxis1 : kReverseAxis2;
    const bool reversed = args.GetAt(0).AsBool();
    if (reversed) mReverseFlags |= bit;
    else mReverseFlags &= static_cast<uint8_t>(~bit);
    Log(kLogInfo, "Mouse rotate axis %d is now %s", axis, reversed ? "reversed" : "un-reversed");
    return 0;
}

int32_t CMouseRotateCtrl::RequireLMB(const CValueList& args)
{
    const bool required = args.GetCount() == 1 ? args.GetAt(0).AsBool() : true;
    mbRequireLeftButton = required ? 1 : 0;
    Log(kLogInfo, "The left mouse button %s held down in order to activate mouse rotation.",
        required ? "needs to be" : "doesn't need to be");
    return 0;
}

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
    if (mbRequireLeftButton && !mbLeftButtonDown) return true;
    float first = event.GetX() / mSensitivity;
    float second = event.GetY() / mSensitivity;
    if (mReverseFlags & kReverseAxis1) first = -first;
    if (mReverseFlags & kReverseAxis2) second = -second;
    Turn(mAxis1Map, first);
    Turn(mAxis2Map, second);
    return true;
}
