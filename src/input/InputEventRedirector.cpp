#include "input/InputEventRedirector.h"

#include "core/ClassManager.h"
#include "input/InputManager.h"

CInputEventRedirector::CInputEventRedirector(uint32_t eventMask, uint32_t controllerNum) : mEventMask(eventMask)
{
    SetControllerNum(controllerNum);
    RaiseActivation();
    mpInputManager = FindNamedObject<CInputManager>("InputMgr");
    if (mpInputManager) mpInputManager->AddInputSink(this);
}

// The manager joined, not the one published now: "InputMgr" may already be
// withdrawn while the manager still holds this redirector in its sets.
CInputEventRedirector::~CInputEventRedirector()
{
    if (mpInputManager) mpInputManager->RemoveInputSink(this);
}

bool CInputEventRedirector::OnMouseEvent(CMouseEvent& event, CMouseEventSource*)
{
    return mpMouseSink ? mpMouseSink->HandleEvent(event, static_cast<CMouseEventSource*>(this)) : true;
}

bool CInputEventRedirector::OnKeyboardEvent(CKeyboardEvent& event, CKeyboardEventSource*)
{
    return mpKeyboardSink ? mpKeyboardSink->HandleEvent(event, static_cast<CKeyboardEventSource*>(this)) : true;
}

bool CInputEventRedirector::OnJoystickEvent(CJoystickEvent& event, CJoystickEventSource*)
{
    return mpJoystickSink ? mpJoystickSink->HandleEvent(event, static_cast<CJoystickEventSource*>(this)) : true;
}

bool CInputEventRedirector::OnJoystickStatusEvent(CJoystickStatusEvent& event, CJoystickStatusEventSource*)
{
    return mpJoystickStatusSink
               ? mpJoystickStatusSink->HandleEvent(event, static_cast<CJoystickStatusEventSource*>(this))
               : true;
}

bool CInputEventRedirector::OnButtonEvent(CButtonEvent& event, CButtonEventSource*)
{
    return mpButtonSink ? mpButtonSink->HandleEvent(event, static_cast<CButtonEventSource*>(this)) : true;
}

int32_t CInputEventRedirector::SetUISink(CButtonEventSink* sink)
{
    mpButtonSink = sink;
    return 0;
}

int32_t CInputEventRedirector::SetGameSink(CJoystickStatusEventSink* sink)
{
    mpJoystickStatusSink = sink;
    return 0;
}

int32_t CInputEventRedirector::SetConsoleSink(CKeyboardEventSink* sink)
{
    mpKeyboardSink = sink;
    return 0;
}
