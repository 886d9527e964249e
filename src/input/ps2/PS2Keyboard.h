#pragma once
// The USB keyboard: each poll takes the USB module's last keyboard report
// and sends a key event for each key that went down or up since the last
// poll, with the Shift and Control state of the report's modifier byte. Key
// codes are the keyboard base's scan codes, mapped from the report's USB
// usages; usages without a scan code change the state but send nothing.
#include <cstdint>

#include "core/ZOVObject.h"
#include "input/Keyboard.h"
#include "input/ps2/EventPool.h"

class CPS2Keyboard : public CKeyboard, public CZOVObject {
public:
    static constexpr uint32_t kClassID = 0x0F00753F;
    static constexpr uint32_t kUsageCount = 128;
    static constexpr uint32_t kPoolSize = 20;
    // No scan code for the usage.
    static constexpr uint8_t kNoKey = 0;

    explicit CPS2Keyboard(void* creationArgument = nullptr);
    ~CPS2Keyboard() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    void ReleaseEvent(CInputEvent* event) override;
    // Only index 0: any other answers 1. Opens the pad back end (and so the
    // USB link) through port 0's record.
    int32_t Init(uint32_t deviceIndex, void* windowHandle) override;
    void Suspend() override { mSuspended = 1; }
    void Resume() override { mSuspended = 0; }
    void Poll() override { PollKeys(); }
    // 0, or 1 when not initialised.
    int32_t PollKeys();
    bool IsKeyDown(uint32_t keyCode) override;
    void ResetState() override;
    // The keyboard stays initialised.
    void Shutdown() override {}

    // The scan code of a USB usage (kNoKey when it has none), and back
    // (0 when no usage has the code).
    static uint8_t UsageToKeyCode(uint32_t usage);
    static uint8_t KeyCodeToUsage(uint32_t keyCode);

private:
    // handOver: CInputManager::TakesHandOver's answer for the keyboard's
    // source, asked once for the keys of a poll or a reset. In line in the
    // poll and the reset, its only callers.
    [[gnu::always_inline]] void SendKey(uint8_t keyCode, uint32_t flags, bool handOver);

    uint8_t mInitialised = 0;
    uint8_t mSuspended = 0;
    static constexpr uint32_t kStateWords = kUsageCount / 64;
    static_assert(kUsageCount % 64 == 0);
    // Down, and not let go by a reset since it went down.
    bool IsHeld(uint32_t usage) const { return ((mKeyState[usage / 64] & ~mSilenced[usage / 64]) >> (usage % 64)) & 1; }

    // Bit n set while usage n is held.
    uint64_t mKeyState[kStateWords] = {};
    // What a reset changes: the keys it let go that are still down send
    // nothing until they are let go, and then nothing either (silenced);
    // until the next poll no key reads as down (unread).
    uint64_t mSilenced[kStateWords] = {};
    uint64_t mUnread[kStateWords] = {};
    uint32_t mModifiers = 0;
    CEventPool<CKeyboardEvent> mPool;
};
