#include "input/InputController.h"

#include "god/AbsGameObjectDB.h"

namespace {
// "SetControllerNum" <1-based number>
int32_t SetControllerNumMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    if (args.GetCount() != 1) return 1;
    auto* controller = dynamic_cast<CInputController*>(object);
    if (!controller) return 1;
    controller->SetControllerNum(args.GetAt(0).AsULong() - 1);
    return 0;
}
}  // namespace

bool CInputController::IsKindOf(uint32_t classID) const
{
    return classID == kClassID || CController::IsKindOf(classID);
}

bool CInputController::OnMouseEvent(CMouseEvent&, CMouseEventSource*) { return true; }
bool CInputController::OnKeyboardEvent(CKeyboardEvent&, CKeyboardEventSource*) { return true; }
bool CInputController::OnJoystickEvent(CJoystickEvent&, CJoystickEventSource*) { return true; }
bool CInputController::OnJoystickStatusEvent(CJoystickStatusEvent&, CJoystickStatusEventSource*) { return true; }
bool CInputController::OnButtonEvent(CButtonEvent&, CButtonEventSource*) { return true; }
bool CInputController::OnVoiceEvent(CVoiceEvent&, CVoiceEventSource*) { return true; }

int32_t CInputController::RegisterDispatchMethods()
{
    RegisterMethod("SetControllerNum", &SetControllerNumMethod);
    return CController::RegisterDispatchMethods();
}

int32_t CInputController::UnregisterDispatchMethods()
{
    UnregisterMethod("SetControllerNum");
    return CController::UnregisterDispatchMethods();
}
