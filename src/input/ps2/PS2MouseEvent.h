#pragma once
// The movement of the USB mouse since the last poll, scaled, and the wheel.
#include <cstdint>

#include "input/InputEvent.h"

class CPS2MouseEvent : public CMouseEvent {
public:
    float GetX() const override { return mX; }
    float GetY() const override { return mY; }
    float GetWheel() const override { return mWheel; }

    float mX = 0.0f;
    float mY = 0.0f;
    float mWheel = 0.0f;
};
