#include "iop/audio/StreamStartup.h"

#include <cstring>

#include "iop/audio/CdShare.h"
#include "iop/audio/Debug.h"
#include "iop/audio/InterruptMgr.h"
#include "iop/audio/SlaveDriver.h"
#include "iop/audio/SlaveLoop.h"
#include "iop/audio/StreamChannel.h"
#include "iop/audio/Util.h"
#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"
#include "platform/sif/SifCmd.h"
#include "platform/sound/LibSd.h"

namespace zovaudio {

uint32_t gIoInitialized = 0;
uint32_t gStreamingModuleInitialized = 0;

namespace {

constexpr uint32_t kCleanChunk = 0x8000;
constexpr uint32_t kCleanIterations = 63;
// The rest up to 0x1FFFFE: a transfer ending at 0x200000 would be refused.
constexpr uint32_t kCleanRemain = 12271;
constexpr uint32_t kHandshakeRegister = 31;

// Sound memory from 0x5010 to 0x1FFFFE filled with 0xCC on DMA channel 0; the
// chunk is the de-interleave buffer, which nothing uses yet.
void CleanSoundMemory()
{
    Trace(kDebugGeneral, "IOP: StreamStartup(): create memory cleaning chunk\n");
    if (uint8_t* chunk = iop::IopMemoryPointer(gDmaSpuBuf, kCleanChunk)) std::memset(chunk, 0xCC, kCleanChunk);
    Trace(kDebugGeneral, "IOP: StreamStartup Clean SPU Mem iter:%d remain:%d\n", int(kCleanIterations),
          int(kCleanRemain));
    for (uint32_t i = 0; i < kCleanIterations; ++i)
        if (__DmaVoiceWriteDirect(0, gDmaSpuBuf, SPU_BEGIN_ADDR + i * kCleanChunk, kCleanChunk))
            PrintError("cannot init spu mem\n");
    if (__DmaVoiceWriteDirect(0, gDmaSpuBuf, SPU_BEGIN_ADDR + kCleanIterations * kCleanChunk, kCleanRemain))
        PrintError("cannot init spu mem\n");
}

// Tells the program the stream system is there, then waits for the
// program's own register write (made before it binds the server).
void Handshake()
{
    Trace(kDebugGeneral, "Setting up SifCmd\n");
    SifCmdSRegData command{};
    command.reg = int32_t(kHandshakeRegister);
    command.value = 1;
    iop::sceSifSendCmd(SIF_CMD_SET_SREG, &command, int32_t(sizeof command), 0, nullptr, 0);
    while (iop::sceSifGetSreg(int32_t(kHandshakeRegister)) == 0) iop::RotateThreadReadyQueue(0);
}

}  // namespace

int32_t __sld_CreateThread(uint32_t)
{
    iop::iop_thread_t param;
    param.attr = iop::TH_C;
    param.thread = slv_StreamMainLoop;
    param.priority = 28;
    param.stacksize = 0xF800;
    return iop::CreateThread(&param);
}

int32_t sld_Startup()
{
    Trace(kDebugGeneral, "IOP: Slavedriver: sld_Startup\n");
    for (uint32_t channel = 0; channel <= MAX_CHANNEL_ID; ++channel) {
        StreamChannel& s = gStream[channel];
        s.miIdleSema = UtilCreateSema(0);
        s.miAnyCommandSema = UtilCreateSema(0);
        s.miCmdQueueSema = UtilCreateSema(1);
        s.miThid = __sld_CreateThread(channel);
        if (s.miThid <= 0) {
            PrintError("\nIOP ERR: Could not start stream thread\n\n");
            return 1;
        }
        Trace(kDebugGeneral, "IOP: sld_Startup: create \"Slave\" thread (thid:%d)\n ", int(s.miThid));
        iop::StartThread(s.miThid, reinterpret_cast<void*>(uintptr_t(channel)));
    }
    return 0;
}

int32_t RPC_StreamStartup()
{
    Trace(kDebugRpc, "IOP: RpcStreamStartup\n");
    if (!gIoInitialized) {
        IoInit();
        gIoInitialized = 1;
    }
    if (gStreamingModuleInitialized) {
        PrintError("Stream System already initialized\n");
        return 1;
    }
    Trace(kDebugGeneral, "IOP: StreamStartup(): sceSdInit\n");
    iop::sceSdInit(0);
    Trace(kDebugGeneral, "IOP: StreamStartup(): set SPU interrupt handler\n");
    iop::sceSdSetSpu2IntrHandler(iSpuInterruptHandler, nullptr);
    Trace(kDebugGeneral, "IOP: StreamStartup(): set IRQ addr for both cores\n");
    intr_DisableSpuInterrupt(0);
    intr_DisableSpuInterrupt(1);
    giMainLoopSema = UtilCreateSema(1);
    giDmaSema[0] = UtilCreateSema(1);
    giDmaSema[1] = UtilCreateSema(1);
    giSwapSema[0] = UtilCreateSema(0);
    giSwapSema[1] = UtilCreateSema(0);
    giSwitchSema = UtilCreateSema(1);
    CleanSoundMemory();
    Trace(kDebugGeneral, "IOP: StreamStartup(): create semaphors and slave threads\n");
    if (sld_Startup()) {
        iop::Kprintf("could not initialize slave threads\n");
        return 1;
    }
    Handshake();
    gStreamingModuleInitialized = 1;
    Trace(kDebugGeneral, "IOP: StreamStartup(): Initialize Stream Paths\n");
    if (u_InitStreamPaths()) {
        iop::Kprintf("could not initialize stream paths\n");
        return 1;
    }
    return 0;
}

void ResetStreamStartup()
{
    gIoInitialized = 0;
    gStreamingModuleInitialized = 0;
}

}  // namespace zovaudio
