#include "input/ps2/PS2Keyboard.h"

#include <array>
#include <bit>
#include <cstring>

#include "input/InputManager.h"
#include "input/ps2/PadPort.h"
#include "input/ps2/UsbInput.h"

namespace {

struct SUsagePair {
    uint8_t usage;
    uint8_t code;
};

constexpr SUsagePair kUsagePairs[] = {
    {0x04, 0x1e}, {0x05, 0x30}, {0x06, 0x2e}, {0x07, 0x20}, {0x08, 0x12}, {0x09, 0x21}, {0x0a, 0x22}, {0x0b, 0x23},
    {0x0c, 0x17}, {0x0d, 0x24}, {0x0e, 0x25}, {0x0f, 0x26}, {0x10, 0x32}, {0x11, 0x31}, {0x12, 0x18}, {0x13, 0x19},
    {0x14, 0x10}, {0x15, 0x13}, {0x16, 0x1f}, {0x17, 0x14}, {0x18, 0x16}, {0x19, 0x2f}, {0x1a, 0x11}, {0x1b, 0x2d},
    {0x1c, 0x15}, {0x1d, 0x2c}, {0x1e, 0x02}, {0x1f, 0x03}, {0x20, 0x04}, {0x21, 0x05}, {0x22, 0x06}, {0x23, 0x07},
    {0x24, 0x08}, {0x25, 0x09}, {0x26, 0x0a}, {0x27, 0x0b}, {0x28, 0x1c}, {0x29, 0x01}, {0x2a, 0x0e}, {0x2b, 0x0f},
    {0x2c, 0x39}, {0x2d, 0x0c}, {0x2e, 0x0d}, {0x2f, 0x1a}, {0x30, 0x1b}, {0x31, 0x2b}, {0x33, 0x27}, {0x34, 0x28},
    {0x35, 0x29}, {0x36, 0x33}, {0x37, 0x34}, {0x38, 0x35}, {0x39, 0x3a}, {0x3a, 0x3b}, {0x3b, 0x3c}, {0x3c, 0x3d},
    {0x3d, 0x3e}, {0x3e, 0x3f}, {0x3f, 0x40}, {0x40, 0x41}, {0x41, 0x42}, {0x42, 0x43}, {0x43, 0x44}, {0x44, 0x57},
    {0x45, 0x58}, {0x46, 0xb7}, {0x47, 0x46}, {0x49, 0xd2}, {0x4a, 0xc7}, {0x4b, 0xc9}, {0x4c, 0xd3}, {0x4d, 0xcf},
    {0x4e, 0xd1}, {0x4f, 0xcd}, {0x50, 0xcb}, {0x51, 0xd0}, {0x52, 0xc8}, {0x53, 0x45}, {0x54, 0xb5}, {0x55, 0x37},
    {0x56, 0x4a}, {0x57, 0x4e}, {0x58, 0x9c}, {0x59, 0x4f}, {0x5a, 0x50}, {0x5b, 0x51}, {0x5c, 0x4b}, {0x5d, 0x4c},
    {0x5e, 0x4d}, {0x5f, 0x47}, {0x60, 0x48}, {0x61, 0x49}, {0x62, 0x52}, {0x63, 0x53},
};

constexpr uint32_t kFirstUsage = 4;
constexpr uint8_t kModifierShift = 0x22;    // left or right Shift
constexpr uint8_t kModifierControl = 0x11;  // left or right Control

struct STables {
    std::array<uint8_t, 256> toCode{};
    std::array<uint8_t, 256> toUsage{};
};

// Made when the program is compiled: a key's look-up is a plain load.
constexpr STables MakeTables()
{
    STables tables;
    for (const SUsagePair& pair : kUsagePairs) {
        tables.toCode[pair.usage] = pair.code;
        tables.toUsage[pair.code] = pair.usage;
    }
    return tables;
}

constexpr STables kTables = MakeTables();

}  // namespace

CPS2Keyboard::CPS2Keyboard(void* creationArgument) : CKeyboard(creationArgument), mPool(this, kPoolSize) {}

uint8_t CPS2Keyboard::UsageToKeyCode(uint32_t usage) { return usage < 256 ? kTables.toCode[usage] : kNoKey; }

uint8_t CPS2Keyboard::KeyCodeToUsage(uint32_t keyCode) { return keyCode < 256 ? kTables.toUsage[keyCode] : 0; }

void CPS2Keyboard::ReleaseEvent(CInputEvent* event)
{
    PutBack(event, mPool);
}

int32_t CPS2Keyboard::Init(uint32_t deviceIndex, void* windowHandle)
{
    if (deviceIndex != 0) return 1;
    if (mInitialised) Shutdown();
    CKeyboard::Init(deviceIndex, windowHandle);
    GetPadData(0);
    std::memset(mKeyState, 0, sizeof mKeyState);
    std::memset(mSilenced, 0, sizeof mSilenced);
    std::memset(mUnread, 0, sizeof mUnread);
    mInitialised = 1;
    return 0;
}

inline void CPS2Keyboard::SendKey(uint8_t keyCode, uint32_t flags, bool handOver)
{
    // A source the manager takes events from has a sink.
    if (keyCode == kNoKey || (!handOver && !KeyboardSource().HasSinks())) return;
    CKeyboardEvent* event = mPool.Take();
    if (!event) return;
    event->mKeyCode = keyCode;
    event->mFlags = flags;
    CInputManager::HandOver(handOver, GetDirectSink(), KeyboardSource(), *event);
}

int32_t CPS2Keyboard::PollKeys()
{
    if (!mInitialised) return 1;
    if (mSuspended) return 0;
    const SUsbReport* report = GetUsbReport(EUsbReader::kKeyboard);
    std::memset(mUnread, 0, sizeof mUnread);
    const uint8_t modifiers = report->keyboard[0];
    mModifiers = ((modifiers & kModifierShift) ? CKeyboardEvent::kShiftHeld : 0u) |
                 ((modifiers & kModifierControl) ? CKeyboardEvent::kControlHeld : 0u);
    // The usages held now as bits, compared with those held before a word
    // of 64 at a time; only the changed ones are sent, in ascending order.
    uint64_t fresh[kStateWords] = {};
    for (int i = 1; i < 8; ++i) {
        const uint8_t usage = report->keyboard[i];
        if (usage >= kFirstUsage && usage < kUsageCount) fresh[usage / 64] |= uint64_t(1) << (usage % 64);
    }
    bool asked = false;
    bool handOver = false;
    for (uint32_t word = 0; word < kStateWords; ++word) {
        uint64_t changed = fresh[word] ^ mKeyState[word];
        if (changed == 0) continue;
        if (!asked) {
            asked = true;
            handOver = CInputManager::TakesHandOver(GetDirectSink(), KeyboardSource());
        }
        for (; changed != 0; changed &= changed - 1) {
            const uint32_t bit = static_cast<uint32_t>(std::countr_zero(changed));
            // Each key's state changes just before its event goes out.
            mKeyState[word] ^= uint64_t(1) << bit;
            // A key the last reset let go is let go silently.
            if ((mSilenced[word] >> bit) & 1) {
                mSilenced[word] &= ~(uint64_t(1) << bit);
                continue;
            }
            SendKey(UsageToKeyCode(word * 64 + bit),
                    (((fresh[word] >> bit) & 1) ? CKeyboardEvent::kKeyPressed : CKeyboardEvent::kKeyReleased) |
                        mModifiers,
                    handOver);
        }
    }
    return 0;
}

bool CPS2Keyboard::IsKeyDown(uint32_t keyCode)
{
    if (keyCode == 0x2A || keyCode == 0x36) return (mModifiers & CKeyboardEvent::kShiftHeld) != 0;
    if (keyCode == 0x1D || keyCode == 0x9D) return (mModifiers & CKeyboardEvent::kControlHeld) != 0;
    const uint8_t usage = KeyCodeToUsage(keyCode);
    return usage != 0 && usage < kUsageCount && ((mKeyState[usage / 64] & ~mUnread[usage / 64]) >> (usage % 64)) & 1;
}

void CPS2Keyboard::ResetState()
{
    const bool handOver = CInputManager::TakesHandOver(GetDirectSink(), KeyboardSource());
    // Held keys are let go for the game and stay so until the player lets
    // them go: a key held across a change of its binding is not pressed
    // anew by the next report.
    for (uint32_t usage = kFirstUsage; usage < kUsageCount; ++usage) {
        if (!IsHeld(usage)) continue;
        mSilenced[usage / 64] |= uint64_t(1) << (usage % 64);
        mUnread[usage / 64] |= uint64_t(1) << (usage % 64);
        SendKey(UsageToKeyCode(usage), CKeyboardEvent::kKeyReleased, handOver);
    }
}
