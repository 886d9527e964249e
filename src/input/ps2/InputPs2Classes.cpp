// The platform input folder's registration objects (see ClassRegistration.h):
// the pad, the USB keyboard and the USB mouse, made by class ID or name.
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "input/ps2/PS2Joystick.h"
#include "input/ps2/PS2Keyboard.h"
#include "input/ps2/PS2Mouse.h"

void EnlistInputPs2Classes()
{
    static CStdObjectFactory<CPS2Keyboard, CPS2Keyboard::kClassID> keyboardFactory("CPS2Keyboard", "CZOVObject");
    static CStdObjectFactory<CPS2Mouse, CPS2Mouse::kClassID> mouseFactory("CPS2Mouse", "CZOVObject");
    static CStdObjectFactory<CPS2Joystick, CPS2Joystick::kClassID> joystickFactory("CPS2Joystick", "CZOVObject");
}
