#include "iop/audio/ModuleState.h"

#include "iop/audio/CdShare.h"
#include "iop/audio/Debug.h"
#include "iop/audio/InterruptMgr.h"
#include "iop/audio/Rpc.h"
#include "iop/audio/SlaveDriver.h"
#include "iop/audio/SlaveLoop.h"
#include "iop/audio/StreamChannel.h"
#include "iop/audio/StreamStartup.h"
#include "iop/audio/Util.h"
#include "iop/audio/Voice.h"
#include "platform/iop/IopMemory.h"

namespace zovaudio {

void ResetModuleState()
{
    gDebugLevel = 0;
    ResetUtilGlobals();
    ResetStreamChannels();
    ResetInterruptMgr();
    ResetSlaveDriver();
    ResetSlaveLoop();
    ResetStreamStartup();
    giCdSema = 0;
    ResetVoiceSystem();
    ResetRpc();
}

int32_t InitModuleState()
{
    ResetModuleState();
    for (StreamChannel& s : gStream) s.mpCdReadBuffer = iop::AllocSysMemory(iop::ALLOC_FIRST, kReadBufferBytes, 0);
    gDmaSpuBuf = iop::AllocSysMemory(iop::ALLOC_FIRST, kDmaSpuBufBytes, 0);
    if (gStream[0].mpCdReadBuffer && gStream[1].mpCdReadBuffer && gDmaSpuBuf) return 0;
    PrintError("ZOVAUDIO: no room for the stream buffers\n");
    return 1;
}

}  // namespace zovaudio
