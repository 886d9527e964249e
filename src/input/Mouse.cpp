#include "input/Mouse.h"

CMouse::CMouse(void* creationArgument) : mpCreationArgument(creationArgument) {}

void CMouse::ReleaseEvent(CInputEvent* event) { delete event; }

int32_t CMouse::Init(uint32_t deviceIndex, void*)
{
    mDeviceIndex = deviceIndex;
    return 0;
}

bool CMouse::IsButtonDown(uint32_t) { return false; }
