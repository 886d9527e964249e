#include "platform/live/KeyboardPad.h"

void CKeyboardPad::Key(uint32_t scancode, bool down)
{
    if (scancode >= CKeyMap::kKeyCount || mMap.Find(scancode).kind == CKeyMap::EKind::kNone) return;
    mHeld.set(scancode, down);
    if (down) mPressedInPass.set(scancode);
}

void CKeyboardPad::ReleaseAll() { mHeld.reset(); }

SLivePadState CKeyboardPad::State() const
{
    SLivePadState state;
    // Directions pushed, by stick: bit n for CKeyMap::EDirection n.
    uint8_t pushed[2] = {};
    const std::bitset<CKeyMap::kKeyCount> active = mHeld | mPressedInPass;
    for (uint32_t key = 0; key < CKeyMap::kKeyCount; ++key) {
        if (!active.test(key)) continue;
        const CKeyMap::STarget& target = mMap.Find(key);
        if (target.kind == CKeyMap::EKind::kButton) state.held = uint16_t(state.held | 1u << target.button);
        if (target.kind == CKeyMap::EKind::kStick) pushed[target.stick] = uint8_t(pushed[target.stick] | 1u << target.direction);
    }
    // One way of an axis: its end; both or neither: the centre.
    auto axis = [](uint8_t bits, uint32_t low, uint32_t high) -> uint8_t {
        const bool toLow = bits >> low & 1;
        const bool toHigh = bits >> high & 1;
        return toLow == toHigh ? 128 : toLow ? 0 : 255;
    };
    for (size_t stick = 0; stick < 2; ++stick)
        state.sticks[stick] = {axis(pushed[stick], CKeyMap::kLeft, CKeyMap::kRight),
                               axis(pushed[stick], CKeyMap::kUp, CKeyMap::kDown)};
    state.PressFullyUnset();
    return state;
}
