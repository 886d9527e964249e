#include "motion/MouseMoveCtrl.h"

#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "god/Actor.h"
#include "motion/CameraMath.h"

using namespace cameramath;

namespace {

constexpr const char* kRelativeRole = "actorrelative";
// Mouse units per world unit at a sensitivity of 1.
constexpr float kSensitivityScale = 0.00025f;

CMouseMoveCtrl* AsMouseMove(CImplementsDispatchMethods* object) { return dynamic_cast<CMouseMoveCtrl*>(object); }

template <int32_t (CMouseMoveCtrl::*Method)(const CValueList&)>
int32_t Forward(CImplementsDispatchMethods* object, const CValueList& args)
{
    CMouseMoveCtrl* controller = AsMouseMove(object);
    return controller ? (controller->*Method)(args) : 0;
}

template <int32_t (CMouseMoveCtrl::*Method)(int, const CValueList&), int Axis>
int32_t ForwardAxis(CImplementsDispatchMethods* object, const CValueList& args)
{
    CMouseMoveCtrl* controller = AsMouseMove(object);
    return controller ? (controller->*Method)(Axis, args) : 0;
}

struct SMethod {
    const char* name;
    PFNDispatchMethod handler;
};

const SMethod kMethods[] = {
    {"SetSensitivity", &Forward<&CMouseMoveCtrl::SetSensitivity>},
    {"MapAxis1", &ForwardAxis<&CMouseMoveCtrl::MapAxis, 1>},
    {"MapAxis2", &ForwardAxis<&CMouseMoveCtrl::MapAxis, 2>},
    {"ReverseAxis1", &ForwardAxis<&CMouseMoveCtrl::ReverseAxis, 1>},
    {"ReverseAxis2", &ForwardAxis<&CMouseMoveCtrl::ReverseAxis, 2>},
    {"RequireLMB", &Forward<&CMouseMoveCtrl::RequireLMB>},
    {"SetTerrainMode", &Forward<&CMouseMoveCtrl::SetTerrainMode>},
};

// One coordinate of a point by its axis map value (x 1, y 2, z 3).
float& Coordinate(CVector3& point, uint8_t axis)
{
    return axis == CMouseMoveCtrl::kMapX ? point.x : axis == CMouseMoveCtrl::kMapY ? point.y : point.z;
}

// The flag from exactly one argument, set by any other count.
uint8_t FlagArgument(const CValueList& args) { return args.GetCount() != 1 || args.GetAt(0).AsBool() ? 1 : 0; }

}  // namespace

CMouseMoveCtrl::CMouseMoveCtrl(float sensitivity, uint8_t reverseFlags)
    : mSensitivity(sensitivity != 0.0f ? sensitivity : 1.0f), mReverseFlags(reverseFlags)
{
}

void CMouseMoveCtrl::Cleanup()
{
    CBindableController::Cleanup();
    mpRelativeActor = nullptr;
}

int32_t CMouseMoveCtrl::RegisterDispatchMethods()
{
    for (const SMethod& method : kMethods) RegisterMethod(method.name, method.handler);
    return CBindableController::RegisterDispatchMethods();
}

int32_t CMouseMoveCtrl::UnregisterDispatchMethods()
{
    for (const SMethod& method : kMethods) UnregisterMethod(method.name);
    return CBindableController::UnregisterDispatchMethods();
}

void CMouseMoveCtrl::GetDebugInfo(CPropertyMap& info)
{
    CController::GetDebugInfo(info);
    info["InvertAxis1"] = CValue((mReverseFlags & kReverseAxis1) != 0);
    info["InvertAxis2"] = CValue((mReverseFlags & kReverseAxis2) != 0);
    info["Sensitivity"] = CValue(mSensitivity);
}

int32_t CMouseMoveCtrl::Bind(const std::string& roleName, CActor* actor)
{
    if (NormalizedKey(roleName) == kRelativeRole) mpRelativeActor = actor;
    return CBindableController::Bind(roleName, actor);
}

int32_t CMouseMoveCtrl::Unbind(const std::string& roleName)
{
    if (NormalizedKey(roleName) == kRelativeRole) mpRelativeActor = nullptr;
    return CBindableController::Unbind(roleName);
}

int32_t CMouseMoveCtrl::SetSensitivity(const CValueList& args)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const float value = args.GetAt(0).AsFloat();
    if (value >= 1.0f && value <= 255.0f) {
        mSensitivity = 100.0f * value;
        Log(kLogInfo, "Mouse move sensitivity is now %d", static_cast<int>(value));
        return 0;
    }
    Log(kLogError, "Illegal sensitivity value \"%f\" specified in \"SetMouseSensitivity\" command", value);
    return 1;
}

int32_t CMouseMoveCtrl::MapAxis(int axis, const CValueList& args)
{
    const std::string name = args.GetCount() > 0 ? NormalizedKey(args.GetAt(0).ToString()) : std::string();
    uint8_t map = kMapNone;
    if (name == "x") map = kMapX;
    else if (name == "y") map = kMapY;
    else if (name == "z") map = kMapZ;
    (axis == 1 ? mAxis1Map : mAxis2Map) = map;
    if (map != kMapNone) Log(kLogInfo, "Mouse move axis %d mapped to %s-axis", axis, map == kMapX ? "X" : map == kMapY ? "Y" : "Z");
    else Log(kLogInfo, "Mouse move axis %d mapped to no axis.", axis);
    return 0;
}

int32_t CMouseMoveCtrl::ReverseAxis(int axis, const CValueList& args)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const uint8_t bit = axis == 1 ? kReverseAxis1 : kReverseAxis2;
    const bool reversed = args.GetAt(0).AsBool();
    if (reversed) mReverseFlags |= bit;
    else mReverseFlags &= static_cast<uint8_t>(~bit);
    Log(kLogInfo, "Mouse move axis %d is now %s", axis, reversed ? "reversed" : "un-reversed");
    return 0;
}

int32_t CMouseMoveCtrl::RequireLMB(const CValueList& args)
{
    mbRequireLeftButton = FlagArgument(args);
    Log(kLogInfo, "The left mouse button %s held down in order to activate mouse movement.",
        mbRequireLeftButton ? "needs to be" : "doesn't need to be");
    return 0;
}

int32_t CMouseMoveCtrl::SetTerrainMode(const CValueList& args)
{
    mbTerrainMode = FlagArgument(args);
    Log(kLogInfo, "The object will %s.", mbTerrainMode ? "move only on the terrain" : "move freely (i.e. not on terrain)");
    return 0;
}

bool CMouseMoveCtrl::OnButtonEvent(CButtonEvent& event, CButtonEventSource*)
{
    const uint8_t held = event.IsPressed() == 1 ? 1 : 0;
    if (event.GetButton() == 0) mbLeftButtonHeld = held;
    else if (event.GetButton() == 1) mbRightButtonHeld = held;
    return true;
}

void CMouseMoveCtrl::Move(uint8_t axis, float amount)
{
    if (axis == kMapNone) return;
    CActor* actor = GetActor();
    CVector3 position;
    actor->GetPosition(position);
    if (mpRelativeActor && mAxis1Map != kMapNone && mAxis2Map != kMapNone && !mbRightButtonHeld) {
        // Along the relative actor's own axis, one world coordinate kept.
        CVector3 direction = WorldRotation(mpRelativeActor).GetRow(axis - 1);
        if (!TryNormalize(direction)) direction = CVector3();
        uint8_t kept = kMapNone;
        switch (axis) {
        case kMapX: kept = IsMapped(kMapY) ? kMapZ : kMapY; break;
        case kMapY: kept = IsMapped(kMapX) ? kMapZ : kMapX; break;
        default: kept = IsMapped(kMapY) ? kMapX : kMapY; break;
        }
        const float before = Coordinate(position, kept);
        position = position + direction * amount;
        Coordinate(position, kept) = before;
    } else {
        Coordinate(position, axis) += amount;
    }
    actor->SetLocalPosition(position);
}

void CMouseMoveCtrl::KeepOnTerrain()
{
    CCollisionTask* collision = FindNamedObject<CCollisionTask>("CollisionTask");
    if (!collision) return;
    CActor* actor = GetActor();
    CVector3 position;
    actor->GetPosition(position);
    const float ownHeight = position.z;
    CVector3 normal;
    if (collision->GetTerrainHeight(position, normal) == 0) {
        LogDebug("%s went off the terrain at %f, %f!", actor->GetName().c_str(), position.x, position.y);
        position.z = ownHeight;
    }
    actor->SetPosition(position);
}

bool CMouseMoveCtrl::OnMouseEvent(CMouseEvent& event, CMouseEventSource*)
{
    if (!GetActor()) return true;
    if (mbRequireLeftButton && !mbLeftButtonHeld && !mbRightButtonHeld) return true;
    const float s = kSensitivityScale * mSensitivity;
    const float x = event.GetX();
    const float y = event.GetY();
    const float vertical = (mReverseFlags & kReverseAxis2) ? y / s : -(y / s);
    if (mbRightButtonHeld && mAxis1Map != kMapNone && mAxis2Map != kMapNone && mAxis1Map != mAxis2Map) {
        // The world axis neither map names (the three values add up to 6).
        Move(static_cast<uint8_t>(6 - mAxis1Map - mAxis2Map), vertical);
    } else {
        const float across = (mReverseFlags & kReverseAxis1) ? -(x / s) : x / s;
        Move(mAxis1Map, across);
        Move(mAxis2Map, vertical);
    }
    if (mbTerrainMode) KeepOnTerrain();
    return true;
}
