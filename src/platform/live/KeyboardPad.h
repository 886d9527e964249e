#pragma once
// The keyboard as pad 1: the keys held, through the key map, as the pad's
// buttons and sticks. A key pressed and released within one pump pass still
// counts as held for that pass, so a quick tap reaches the game. Opposite
// directions of a stick held together cancel out.
#include <bitset>
#include <cstdint>

#include "platform/live/KeyMap.h"
#include "platform/live/LivePads.h"

class CKeyboardPad {
public:
    void SetMap(const CKeyMap& map) { mMap = map; }
    // A key went down or up (repeats are not keys going down).
    void Key(uint32_t scancode, bool down);
    // Every key up, as when the window loses the focus.
    void ReleaseAll();
    SLivePadState State() const;
    // Whether a mapped key went down since the last EndPass.
    bool WasPressedInPass() const { return mPressedInPass.any(); }
    void EndPass() { mPressedInPass.reset(); }

private:
    CKeyMap mMap;
    std::bitset<CKeyMap::kKeyCount> mHeld;
    std::bitset<CKeyMap::kKeyCount> mPressedInPass;
};
