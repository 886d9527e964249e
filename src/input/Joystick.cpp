#include "input/Joystick.h"

#include <cmath>

CJoystick::CJoystick(void* creationArgument) : mpCreationArgument(creationArgument) {}

void CJoystick::ReleaseEvent(CInputEvent* event) { delete event; }

int32_t CJoystick::Init(uint32_t deviceIndex, void*)
{
    mDeviceIndex = deviceIndex;
    return 0;
}

int32_t CJoystick::AssignPort(uint32_t port, uint32_t)
{
    return Init(port, nullptr);
}

bool CJoystick::IsButtonDown(uint32_t) { return false; }

bool CJoystick::HasButtonPressure(uint32_t) { return false; }

float CJoystick::GetButtonPressure(uint32_t) { return 0.0f; }

int32_t CJoystick::SetVibration(float) { return 2; }

float CJoystick::ShapeAxis(uint32_t stick, float value) const
{
    if (stick > 1) return value;  // there are two sticks; anything else is not shaped
    const bool negative = value < 0.0f;
    float magnitude = negative ? -value : value;

    float previousX = 0.0f;
    float previousY = 0.0f;
    for (const CurvePoint& point : mCurve[stick]) {
        if (magnitude <= point.first) {
            if (previousX == point.first) {
                magnitude = point.second;
            } else {
                const float t = (magnitude - previousX) / (point.first - previousX);
                magnitude = t * point.second + (1.0f - t) * previousY;
            }
            break;
        }
        previousX = point.first;
        previousY = point.second;
    }

    // A power of one is the magnitude itself, bit for bit; most sticks are
    // left linear, and the power function is the dearest step here.
    float result = mExponent[stick] == 1.0f ? magnitude : std::pow(magnitude, mExponent[stick]);
    if (negative) result = -result;
    return result * mScale[stick];
}
