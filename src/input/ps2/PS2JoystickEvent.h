#pragma once
// One stick of a platform pad: the shaped deflection, the pad and the stick.
#include <cstdint>

#include "input/InputEvent.h"

class CPS2JoystickEvent : public CJoystickEvent {
public:
    float GetX() const override { return mX; }
    float GetY() const override { return mY; }
    uint32_t GetStickIndex() const override { return mStickIndex; }

    float mX = 0.0f;
    float mY = 0.0f;
    uint32_t mStickIndex = 0;
};
