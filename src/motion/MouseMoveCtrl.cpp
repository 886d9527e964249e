#include "motion/MouseMoveCtrl.h"

#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "god/Actor.h"
#include "motion/CameraMath.h"
#include "motion/ScriptMethodTable.h"

using cameramath::TryNormalize;
using cameramath::WorldRotation;

namespace {

constexpr const char* kRelativeRole = "actorrelative";
// Mouse units per world unit at a sensitivity of 1.
constexpr float kSensitivityScale = 0.00025f;

const SScriptMethod kMouseMoveMethods[] = {
    {"SetSensitivity", &MouseMethod<CMouseMoveCtrl, &CMouseMoveCtrl::SetSensitivity>},
    {"MapAxis1", &MouseAxisMethod<CMouseMoveCtrl, &CMouseMoveCtrl::MapAxis, 1>},
    {"MapAxis2", &MouseAxisMethod<CMouseMoveCtrl, &CMouseMoveCtrl::MapAxis, 2>},
    {"ReverseAxis1", &MouseAxisMethod<CMouseMoveCtrl, &CMouseMoveCtrl::ReverseAxis, 1>},
    {"ReverseAxis2", &MouseAxisMethod<CMouseMoveCtrl, &CMouseMoveCtrl::ReverseAxis, 2>},
    {"RequireLMB", &MouseMethod<CMouseMoveCtrl, &CMouseMoveCtrl::RequireLMB>},
    {"SetTerrainMode", &MouseMethod<CMouseMoveCtrl, &CMouseMoveCtrl::SetTerrainMode>},
};

// Indexed by the map values: the names the mapping takes and shows.
constexpr const char* kAxisNames[4] = {"", "x", "y", "z"};
constexpr const char* kAxisShown[4] = {"", "X", "Y", "Z"};

// One coordinate of a point by its axis map value (x 1, y 2, z 3).
float& Coordinate(CVector3& point, uint8_t axis)
{
    return axis == CMouseMoveCtrl::kMapX ? point.x : axis == CMouseMoveCtrl::kMapY ? point.y : point.z;
}

}  // namespace

CMouseMoveCtrl::CMouseMoveCtrl(float sensitivity, uint8_t reverseFlags)
    : mAxes("move", sensitivity, reverseFlags, kMapX, kMapY)
{
}

void CMouseMoveCtrl::Cleanup()
{
    CBindableController::Cleanup();
    mpRelativeActor = nullptr;
}

int32_t CMouseMoveCtrl::RegisterDispatchMethods()
{
    RegisterMethods(*this, kMouseMoveMethods);
    return CBindableController::RegisterDispatchMethods();
}

int32_t CMouseMoveCtrl::UnregisterDispatchMethods()
{
    UnregisterMethods(*this, kMouseMoveMethods);
    return CBindableController::UnregisterDispatchMethods();
}

void CMouseMoveCtrl::GetDebugInfo(CPropertyMap& info)
{
    CController::GetDebugInfo(info);
    mAxes.AddDebugInfo(info);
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

int32_t CMouseMoveCtrl::SetSensitivity(const CValueList& args) { return mAxes.SetSensitivity(args, 100.0f); }

int32_t CMouseMoveCtrl::MapAxis(int axis, const CValueList& args)
{
    return mAxes.MapAxis(axis, args, kAxisNames, kAxisShown, "Mouse move axis %d mapped to %s-axis",
                         "Mouse move axis %d mapped to no axis.");
}

int32_t CMouseMoveCtrl::ReverseAxis(int axis, const CValueList& args) { return mAxes.ReverseAxis(axis, args); }

int32_t CMouseMoveCtrl::RequireLMB(const CValueList& args) { return mAxes.RequireLeftButton(args, "movement"); }

int32_t CMouseMoveCtrl::SetTerrainMode(const CValueList& args)
{
    // With exactly one argument its truth; set by any other count.
    mbTerrainMode = args.GetCount() != 1 || args.GetAt(0).AsBool() ? 1 : 0;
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
    if (mpRelativeActor && mAxes.GetMap(1) != kMapNone && mAxes.GetMap(2) != kMapNone && !mbRightButtonHeld) {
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
    if (mAxes.IsLeftButtonRequired() && !mbLeftButtonHeld && !mbRightButtonHeld) return true;
    const float s = kSensitivityScale * mAxes.GetSensitivity();
    const float x = event.GetX();
    const float y = event.GetY();
    const float vertical = mAxes.IsReversed(2) ? y / s : -(y / s);
    const uint8_t first = mAxes.GetMap(1);
    const uint8_t second = mAxes.GetMap(2);
    if (mbRightButtonHeld && first != kMapNone && second != kMapNone && first != second) {
        // The world axis neither map names (the three values add up to 6).
        Move(static_cast<uint8_t>(6 - first - second), vertical);
    } else {
        Move(first, mAxes.IsReversed(1) ? -(x / s) : x / s);
        Move(second, vertical);
    }
    if (mbTerrainMode) KeepOnTerrain();
    return true;
}
