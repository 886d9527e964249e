#include "platform/sound/SdrDrv.h"

#include <algorithm>
#include <cstring>

#include "platform/iop/IopKernel.h"
#include "platform/iop/IopModules.h"
#include "platform/sif/SifRpc.h"
#include "platform/sound/LibSd.h"

namespace sdrdrv {
namespace {

uint32_t gRequest[kArgCount];
int32_t gReply;
iop::SifRpcServerData gServerData;
iop::SifRpcDataQueue gQueue;

void ServerThread(void*)
{
    iop::sceSifInitRpc(0);
    iop::sceSifSetRpcQueue(&gQueue, iop::GetThreadId());
    iop::sceSifRegisterRpc(&gServerData, kServerId, SdrServe, gRequest, sizeof gRequest, sizeof gReply, &gQueue);
    iop::sceSifRpcLoop(&gQueue);
}

int32_t Run(int32_t command, const uint32_t* a)
{
    switch (command) {
    case kCmdInit: return iop::sceSdInit(int32_t(a[0]));
    case kCmdSetParam: iop::sceSdSetParam(uint16_t(a[0]), uint16_t(a[1])); return 0;
    case kCmdGetParam: return iop::sceSdGetParam(uint16_t(a[0]));
    case kCmdGetSwitch: return int32_t(iop::sceSdGetSwitch(uint16_t(a[0])));
    case kCmdSetAddr: iop::sceSdSetAddr(uint16_t(a[0]), a[1]); return 0;
    case kCmdGetAddr: return int32_t(iop::sceSdGetAddr(uint16_t(a[0])));
    case kCmdSetCoreAttr: iop::sceSdSetCoreAttr(uint16_t(a[0]), uint16_t(a[1])); return 0;
    case kCmdGetCoreAttr: return iop::sceSdGetCoreAttr(uint16_t(a[0]));
    case kCmdBlockTrans: return iop::sceSdBlockTrans(int16_t(a[0]), uint16_t(a[1]), a[2], a[3], a[4]);
    case kCmdBlockTransStatus: return int32_t(iop::sceSdBlockTransStatus(int16_t(a[0]), 0));
    case kCmdSetEffectAttr: {
        const int32_t core = int32_t(a[0]);
        iop::SdEffectAttr attr;
        attr.mode = int32_t(a[1]);
        attr.depthL = int32_t(a[2]);
        attr.depthR = int32_t(a[3]);
        attr.delay = int32_t(a[4]);
        attr.feedback = int32_t(a[5]);
        if (iop::sceSdSetEffectAttr(core, &attr) != 0) return -1;
        if (attr.mode & iop::SD_EFFECT_MODE_CLEAR) return iop::sceSdClearEffectWorkArea(core, 0, attr.mode & 0xFF);
        return 0;
    }
    default: return -1;
    }
}

}  // namespace

void* SdrServe(int32_t command, void* data, int32_t size)
{
    uint32_t args[kArgCount] = {};
    if (data && size > 0) std::memcpy(args, data, std::min<size_t>(size_t(size), sizeof args));
    gReply = Run(command, args);
    return &gReply;
}

int32_t SdrDrvStart(int32_t, char**)
{
    iop::iop_thread_t param;
    param.attr = iop::TH_C;
    param.thread = ServerThread;
    param.priority = 24;
    param.stacksize = 0x800;
    const int32_t thread = iop::CreateThread(&param);
    if (thread <= 0 || iop::StartThread(thread, nullptr) != iop::KE_OK) return iop::NO_RESIDENT_END;
    return iop::RESIDENT_END;
}

void ResetSdrDrv()
{
    std::memset(gRequest, 0, sizeof gRequest);
    gReply = 0;
    gServerData = iop::SifRpcServerData{};
    gQueue = iop::SifRpcDataQueue{};
}

}  // namespace sdrdrv
