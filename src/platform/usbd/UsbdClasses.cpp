// The USB driver stand-in's registration object (see ClassRegistration.h):
// usbd, entered in the I/O processor's module list.
#include "core/ProgramClasses.h"
#include "platform/iop/IopModules.h"
#include "platform/usbd/Usbd.h"

void EnlistPlatformUsbdClasses()
{
    static const iop::CIopModuleRegistration usbdModule("SYS\\USBD.IRX", "usbd", iop::UsbdStart, iop::ResetUsbd);
}
