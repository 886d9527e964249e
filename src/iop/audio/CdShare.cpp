#include "iop/audio/CdShare.h"

#include "iop/audio/Debug.h"
#include "iop/audio/Util.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/iop/IopKernel.h"

namespace zovaudio {

int32_t giCdSema = 0;

namespace {

void WaitDriveThenTake(bool announce)
{
    while (sceCdSync(1) != 0) {
        if (announce) iop::Kprintf("GAME: Wait for CDSync\n");
        iop::RotateThreadReadyQueue(0);
    }
    __WaitSema(giCdSema);
}

}  // namespace

int32_t IoInit()
{
    const int32_t sema = UtilCreateSema(1);
    giCdSema = sema > 0 ? sema : 0;
    return 1;
}

int32_t IoShutdown()
{
    if (giCdSema) iop::DeleteSema(giCdSema);
    giCdSema = 0;
    return 1;
}

int32_t IoRequestCD()
{
    if (giCdSema) WaitDriveThenTake(true);
    return 1;
}

int32_t IoReturnCD()
{
    if (giCdSema) iop::SignalSema(giCdSema);
    return 1;
}

int32_t StreamIoRequestCD()
{
    if (giCdSema) WaitDriveThenTake(false);
    return 1;
}

int32_t StreamIoReturnCD()
{
    if (!giCdSema) return 1;
    Trace(kDebugCdSema, "STREAM: Release CD Sema\n");
    iop::SignalSema(giCdSema);
    return 1;
}

}  // namespace zovaudio
