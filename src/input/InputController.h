#pragma once
// CInputController is the base of every controller that takes input from
// the input manager. It adds the controller number (the 0-based pad, mouse
// or keyboard it listens to), the mask of input kinds it wants, and one
// handler per kind; a handler answers true to pass the event on to further
// controllers and the key bindings, false to consume it. The five event-sink
// bases route to the same handlers, so a device can feed a controller
// directly.
#include <cstdint>

#include "god/Controller.h"
#include "input/InputEvent.h"

class CInputController : public CController,
                         public CMouseEventSink,
                         public CKeyboardEventSink,
                         public CJoystickEventSink,
                         public CVoiceEventSink,
                         public CButtonEventSink {
public:
    static constexpr uint32_t kClassID = 0x0F007530;

    CInputController() = default;
    ~CInputController() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override;

    // The input kinds wanted (the input manager's mask bits 0x001 to 0x200).
    virtual uint32_t GetInputEventMask() = 0;

    // All answer true here.
    virtual bool OnMouseEvent(CMouseEvent& event, CMouseEventSource* source);
    virtual bool OnKeyboardEvent(CKeyboardEvent& event, CKeyboardEventSource* source);
    virtual bool OnJoystickEvent(CJoystickEvent& event, CJoystickEventSource* source);
    virtual bool OnJoystickStatusEvent(CJoystickStatusEvent& event, CJoystickStatusEventSource* source);
    virtual bool OnButtonEvent(CButtonEvent& event, CButtonEventSource* source);
    virtual bool OnVoiceEvent(CVoiceEvent& event, CVoiceEventSource* source);

    // "SetControllerNum" (1-based), then the game object's methods.
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;

    uint32_t GetControllerNum() const { return mControllerNum; }
    void SetControllerNum(uint32_t number)
    {
        if (number == mControllerNum) return;
        mControllerNum = number;
        CountIndexChange();
    }
    // Counts what makes an input manager's index of its controllers by
    // number stale: a change of any controller's number, and any manager's
    // joins and leaves (the manager counts those here). One count, so that
    // a delivery asks once after each handler whether anything moved.
    static uint64_t GetIndexChanges() { return sIndexChanges; }
    static void CountIndexChange() { ++sIndexChanges; }

    // The sink operations are the handlers.
    bool HandleEvent(CMouseEvent& event, CMouseEventSource* source) final { return OnMouseEvent(event, source); }
    bool HandleEvent(CKeyboardEvent& event, CKeyboardEventSource* source) final
    {
        return OnKeyboardEvent(event, source);
    }
    bool HandleEvent(CJoystickEvent& event, CJoystickEventSource* source) final
    {
        return OnJoystickEvent(event, source);
    }
    bool HandleEvent(CVoiceEvent& event, CVoiceEventSource* source) final { return OnVoiceEvent(event, source); }
    bool HandleEvent(CButtonEvent& event, CButtonEventSource* source) final { return OnButtonEvent(event, source); }

private:
    uint32_t mControllerNum = 0;
    static inline uint64_t sIndexChanges = 0;
};
