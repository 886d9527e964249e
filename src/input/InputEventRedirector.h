#pragma once
// An input controller that forwards each kind of input it receives to one
// nominated sink, so that objects that are not controllers (the game-flow
// overseer, front-end menus, the screen console) take input with a
// controller number and an event mask. It joins the input manager ("InputMgr")
// when built and leaves when destroyed. The nominated sinks are not owned;
// the redirector's own sources exist only as the source its receivers see,
// and refuse RemoveAllSinks (2) and ignore ClearFilter.
#include <cstdint>

#include "input/InputController.h"

class CInputManager;

class CInputEventRedirector : public CInputController,
                              public CMouseEventSource,
                              public CKeyboardEventSource,
                              public CJoystickEventSource,
                              public CJoystickStatusEventSource,
                              public CButtonEventSource {
public:
    CInputEventRedirector(uint32_t eventMask, uint32_t controllerNum);
    ~CInputEventRedirector() override;

    // No update task wants it.
    uint32_t GetCaps() override { return 0; }
    uint32_t GetInputEventMask() override { return mEventMask; }

    // 1 without a nominated sink, else the sink's answer.
    bool OnMouseEvent(CMouseEvent& event, CMouseEventSource* source) override;
    bool OnKeyboardEvent(CKeyboardEvent& event, CKeyboardEventSource* source) override;
    bool OnJoystickEvent(CJoystickEvent& event, CJoystickEventSource* source) override;
    bool OnJoystickStatusEvent(CJoystickStatusEvent& event, CJoystickStatusEventSource* source) override;
    bool OnButtonEvent(CButtonEvent& event, CButtonEventSource* source) override;

    // Nominate (or replace) a sink; 0.
    int32_t SetUISink(CButtonEventSink* sink);
    int32_t SetGameSink(CJoystickStatusEventSink* sink);
    int32_t SetConsoleSink(CKeyboardEventSink* sink);

    // On every source of the redirector: not supported, nothing removed.
    int32_t RemoveAllSinks() override { return 2; }
    void ClearFilter() override {}

private:
    CButtonEventSink* mpButtonSink = nullptr;
    CJoystickEventSink* mpJoystickSink = nullptr;
    CJoystickStatusEventSink* mpJoystickStatusSink = nullptr;
    CMouseEventSink* mpMouseSink = nullptr;
    CKeyboardEventSink* mpKeyboardSink = nullptr;
    uint32_t mEventMask;
    CInputManager* mpInputManager = nullptr;  // the manager joined at construction
};
