#include "iop/audio/DiscRead.h"

#include "iop/audio/CdShare.h"
#include "iop/audio/Debug.h"
#include "iop/audio/StreamChannel.h"
#include "iop/audio/Util.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/host/HostFileIo.h"
#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"

namespace zovaudio {
namespace {

// Every polling wait gives the processor up at each turn.
void WaitDriveReady()
{
    while (sceCdDiskReady(0) != kCdReady) iop::RotateThreadReadyQueue(0);
}

}  // namespace

void UtilWaitCdIdle()
{
    while (sceCdSync(1) != 0) iop::RotateThreadReadyQueue(0);
}

uint32_t UtilCDRead(uint32_t buffer, uint32_t sectors, uint32_t channel, bool synchronous)
{
    if (channel > MAX_CHANNEL_ID) {
        PrintError("UtilCDRead: ulChannel > MAX_CHANNEL_ID\n");
        return 0;
    }
    uint8_t* bytes = iop::IopMemoryPointer(buffer, sectors * kSectorBytes);
    if (!bytes || sectors == 0) {
        PrintError("UtilCDRead: buffer outside the arena\n");
        return 0;
    }
    StreamChannel& s = gStream[channel];
    StreamIoRequestCD();
    WaitDriveReady();
    sceCdRMode mode;
    mode.trycount = 255;
    mode.spindlctrl = 0;
    mode.datapattern = 0;
    bool done = false;
    for (uint32_t attempt = 0; attempt < kCdReadTries && !done; ++attempt) {
        if (sceCdRead(s.mulReadSector, sectors, bytes, &mode) == 1) {
            if (synchronous) UtilWaitCdIdle();
            // An asynchronous read still running has not failed yet.
            done = (!synchronous && sceCdSync(1) != 0) || sceCdGetError() == kCdErrorNone;
        }
        if (!done) {
            PrintError("IOP Encountered sceCdRead error\n");
            WaitDriveReady();
        }
    }
    StreamIoReturnCD();
    if (!done) {
        PrintError("UtilCDRead: sector %u unreadable after %u tries\n", s.mulReadSector, kCdReadTries);
        return 0;
    }
    s.mulReadSector += sectors;
    return sectors;
}

int32_t UtilDiskRead(int32_t fd, uint32_t buffer, int32_t size)
{
    Trace(kDebugGeneral, "IOP: UtilDiskRead: read(ulFd: %d, pBuf: 0x%08x, lSize: %d\n", int(fd), buffer, int(size));
    uint8_t* bytes = size > 0 ? iop::IopMemoryPointer(buffer, uint32_t(size)) : nullptr;
    if (!bytes) return -1;
    return sceRead(fd, bytes, size);
}

}  // namespace zovaudio
