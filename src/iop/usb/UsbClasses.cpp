// The USB folder's registration objects (see ClassRegistration.h): the
// module under the boot list's name and under the name a module prefix
// forms, one module with one entry and one reset.
#include "core/ProgramClasses.h"
#include "iop/usb/ZovglUsb.h"
#include "platform/iop/IopModules.h"

void EnlistIopUsbClasses()
{
    static const iop::CIopModuleRegistration bootName(zovgl_usb::kModuleFileName, zovgl_usb::kModuleName,
                                                      zovgl_usb::ZovUsbStart, zovgl_usb::ResetZovUsb);
    static const iop::CIopModuleRegistration prefixedName(zovgl_usb::kModuleAltFileName, zovgl_usb::kModuleName,
                                                          zovgl_usb::ZovUsbStart, zovgl_usb::ResetZovUsb);
}
