#include "god/Controller.h"

#include "god/AbsGameObjectDB.h"

namespace {
struct SCapsName {
    uint32_t flag;
    const char* name;
};
constexpr SCapsName kInputCaps[] = {
    {CController::kCapsHookMouse, "HookMouse"},
    {CController::kCapsHookJoystick, "HookJoystick"},
    {CController::kCapsHookKeyboard, "HookKeyboard"},
    {CController::kCapsHookMouseExcl, "HookMouseExcl"},
    {CController::kCapsHookJoystickExcl, "HookJoystickExcl"},
    {CController::kCapsHookKeyboardExcl, "HookKeyboardExcl"},
};
constexpr uint32_t kAllShared =
    CController::kCapsHookMouse | CController::kCapsHookJoystick | CController::kCapsHookKeyboard;
constexpr uint32_t kAllExclusive =
    CController::kCapsHookMouseExcl | CController::kCapsHookJoystickExcl | CController::kCapsHookKeyboardExcl;

void Append(std::string& text, const char* name)
{
    if (!text.empty()) text += ", ";
    text += name;
}
}  // namespace

bool CController::IsKindOf(uint32_t classID) const { return classID == kClassID || CGameObject::IsKindOf(classID); }

int32_t CController::Update(float, float) { return 0; }

void CController::OnTimeScaleChanged(float, float) {}

uint32_t CController::GetUpdatePriority() { return kDefaultUpdatePriority; }

std::string CController::FormatCaps(uint32_t caps)
{
    std::string text;
    if ((caps & kAllShared) == kAllShared) {
        text = "HookAllInput";
    } else if ((caps & kAllExclusive) == kAllExclusive) {
        text = "HookAllInputExcl";
    } else {
        for (const SCapsName& entry : kInputCaps) {
            if (caps & entry.flag) Append(text, entry.name);
        }
    }
    if (caps & kCapsPeriodicUpdate) Append(text, "PeriodicUpdate");
    if (caps & kCapsFrameUpdate) Append(text, "FrameUpdate");
    return text;
}

void CController::GetDebugInfo(CPropertyMap& info)
{
    CGameObject::GetDebugInfo(info);
    info["Caps"] = CValue(FormatCaps(GetCaps()));
    info["Active"] = CValue(mActivationCount != 0);
}
