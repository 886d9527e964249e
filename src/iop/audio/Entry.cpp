#include "iop/audio/Entry.h"

#include "iop/audio/Debug.h"
#include "iop/audio/ModuleState.h"
#include "iop/audio/Rpc.h"
#include "platform/iop/IopKernel.h"
#include "platform/iop/IopModules.h"
#include "platform/sif/SifCmd.h"
#include "platform/sif/SifRpc.h"

namespace zovaudio {

namespace {

constexpr int32_t kServerPriority = 26;
constexpr int32_t kServerStack = 0xB800;
// Sound DMA of core 0 and core 1, and the sound processor.
constexpr int32_t kIrqSoundDma0 = 36;
constexpr int32_t kIrqSoundDma1 = 40;
constexpr int32_t kIrqSpu = 9;

iop::SifRpcServerData gServerData;
iop::SifRpcDataQueue gServerQueue;

}  // namespace

int32_t start(int32_t, char**)
{
    if (InitModuleState()) return iop::NO_RESIDENT_END;
    iop::CpuEnableIntr();
    iop::sceSifInitCmd();
    iop::sceSifInitRpc(0);
    Trace(kDebugGeneral, "ZOVAUDIO driver version 2.1\n");
    iop::iop_thread_t param;
    param.attr = iop::TH_C;
    param.thread = sce_bgm_loop;
    param.priority = kServerPriority;
    param.stacksize = kServerStack;
    const int32_t thread = iop::CreateThread(&param);
    if (thread <= 0) {
        PrintError("\nIOP ERR: Could Not Start ZOVAUDIO entry Thread\n\n");
        return iop::NO_RESIDENT_END;
    }
    iop::StartThread(thread, nullptr);
    return iop::RESIDENT_END;
}

void sce_bgm_loop(void*)
{
    Trace(kDebugGeneral, "IOP Enter sce_bgm_loop\n");
    iop::CpuEnableIntr();
    iop::EnableIntr(kIrqSoundDma0);
    iop::EnableIntr(kIrqSoundDma1);
    iop::EnableIntr(kIrqSpu);
    Trace(kDebugGeneral, "IOP Enter sce_bgm_loop init rpc\n");
    iop::sceSifInitRpc(0);
    iop::sceSifInitCmd();
    Trace(kDebugGeneral, "IOP Enter sce_bgm_loop set rpc queue\n");
    iop::sceSifSetRpcQueue(&gServerQueue, iop::GetThreadId());
    Trace(kDebugGeneral, "IOP Enter sce_bgm_loop register rpc\n");
    iop::sceSifRegisterRpc(&gServerData, kServerId, __RpcDispatch, gRpcArg, int32_t(sizeof gRpcArg),
                           int32_t(sizeof gReturnValue), &gServerQueue);
    Trace(kDebugGeneral, "IOP: sce_bgm_loop:  start sceSifRpcLoop\n");
    Trace(kDebugGeneral, "IOP Enter sce_bgm_loop: start rpc loop\n");
    iop::sceSifRpcLoop(&gServerQueue);
}

void ResetZovAudio()
{
    ResetModuleState();
    gServerData = {};
    gServerQueue = {};
}

}  // namespace zovaudio
