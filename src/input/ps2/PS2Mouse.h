#pragma once
// The USB mouse: each poll takes the USB module's movement since the last
// poll and, when a report came, sends one motion event (a count c moves
// (|c| - 1) x 0.1010101 x sensitivity, with its sign) and a button event
// for each of the four buttons that changed.
#include <cstdint>

#include "core/ZOVObject.h"
#include "input/Mouse.h"
#include "input/ps2/EventPool.h"
#include "input/ps2/PS2MouseEvent.h"

class CPS2Mouse : public CMouse, public CZOVObject {
public:
    static constexpr uint32_t kClassID = 0x0F007540;
    static constexpr uint32_t kButtons = 4;
    static constexpr uint32_t kPoolSize = 20;

    explicit CPS2Mouse(void* creationArgument = nullptr);
    ~CPS2Mouse() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    void ReleaseEvent(CInputEvent* event) override;
    uint32_t GetButtonCount() override { return 3; }
    // Does not open the USB link itself.
    int32_t Init(uint32_t deviceIndex, void* windowHandle) override;
    void Suspend() override { mSuspended = 1; }
    void Resume() override { mSuspended = 0; }
    void Poll() override { PollMouse(); }
    // 0, or 1 when not initialised.
    int32_t PollMouse();
    bool IsButtonDown(uint32_t button) override;
    void ResetState() override;
    void Shutdown() override { mInitialised = 0; }

    // The movement of a summed count at a sensitivity.
    static float ScaleCount(int32_t count, float sensitivity);

private:
    static constexpr uint32_t kButtonMask = (1u << kButtons) - 1;
    // A button event for each set bit of changed, lowest first: pressed
    // where the bit of down is set. In line in the poll and the reset.
    [[gnu::always_inline]] void SendButtons(uint32_t changed, uint32_t down);

    // Bit n set while button n is held.
    uint32_t mButtons = 0;
    // What a reset changes: the buttons it let go that are still down send
    // nothing until they are let go, and then nothing either (silenced);
    // until the next report no button reads as down (unread).
    uint32_t mSilenced = 0;
    uint32_t mUnread = 0;
    uint8_t mInitialised = 0;
    uint8_t mSuspended = 0;
    CEventPool<CPS2MouseEvent> mMotionPool;
    CEventPool<CStdButtonEvent> mButtonPool;
};
