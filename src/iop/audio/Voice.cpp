#include "iop/audio/Voice.h"

#include <cstring>

#include "iop/audio/Debug.h"
#include "iop/audio/Util.h"
#include "platform/iop/IopKernel.h"
#include "platform/sound/LibSd.h"
#include "platform/sound/SoundRegisters.h"

namespace zovaudio {

VoiceManager gVoiceMgr;
uint32_t gProcessPacketRPC = 0;
uint32_t gProcessPacketVXT = 0;

namespace {

constexpr int32_t kVoiceThreadPriority = 126;
constexpr int32_t kVoiceThreadStack = 0x4800;
constexpr int32_t kRampStep = 1024;
constexpr uint32_t kCounterLimit = 100;

void CountPacket(uint32_t& counter)
{
    ++counter;
    if (gProcessPacketRPC + gProcessPacketVXT >= kCounterLimit) {
        gProcessPacketRPC = 0;
        gProcessPacketVXT = 0;
    }
}

void ClearPacket()
{
    std::memset(gVoiceMgr.mCurrentIopPacket, 0, sizeof gVoiceMgr.mCurrentIopPacket);
    gVoiceMgr.mbDirty = 0;
}

bool InSoundMemory(uint32_t address)
{
    return address >= kSpuUserBegin && address <= kSpuUserEnd;
}

uint16_t VoiceCode(int32_t index, uint32_t reg)
{
    return uint16_t(uint32_t(UtilGetVoiceCoreCombo(index)) | reg);
}

// One side of a voice's ramp: at most one step towards the target, written
// when it moved.
void RampSide(int32_t index, int32_t side)
{
    int32_t& current = gVoiceMgr.miCurrentVolumes[index][side];
    const int32_t target = gVoiceMgr.miTargetVolumes[index][side];
    if (current == target) return;
    const char* name = side == 0 ? "VOLL" : "VOLR";
    if (current < target) {
        Trace(kDebugVoice, "Increment %s: Current 0x%08x Target: 0x%08x\n", name, uint32_t(current), uint32_t(target));
        current = current + kRampStep < target ? current + kRampStep : target;
    } else {
        Trace(kDebugVoice, "Decrement %s: Current 0x%08x Target: 0x%08x\n", name, uint32_t(current), uint32_t(target));
        current = current - kRampStep > target ? current - kRampStep : target;
    }
    Trace(kDebugVoice, "IOP sceSd %s       : 0x%08x\n", name, uint32_t(current));
    iop::sceSdSetParam(VoiceCode(index, side == 0 ? iop::SD_VP_VOLL : iop::SD_VP_VOLR), uint16_t(current));
}

}  // namespace

int32_t UtilGetVoiceFromIndex(int32_t index)
{
    if (index < 0 || index >= int32_t(kVoicePacketEntries)) return -1;
    return index % int32_t(kVoicesPerCorePacket);
}

int32_t UtilGetCoreFromIndex(int32_t index)
{
    if (index < 0 || index >= int32_t(kVoicePacketEntries)) return -1;
    return index / int32_t(kVoicesPerCorePacket);
}

int32_t UtilGetVoiceCoreCombo(int32_t index)
{
    if (index < 0 || index >= int32_t(kVoicePacketEntries)) return -1;
    return UtilGetCoreFromIndex(index) | UtilGetVoiceFromIndex(index) << 1;
}

int32_t InitVoiceSystem()
{
    ClearPacket();
    std::memset(gVoiceMgr.miCurrentVolumes, 0, sizeof gVoiceMgr.miCurrentVolumes);
    std::memset(gVoiceMgr.miTargetVolumes, 0, sizeof gVoiceMgr.miTargetVolumes);
    Trace(kDebugVoice, "IOP: Create Voice Thread\n");
    iop::iop_thread_t param;
    param.attr = iop::TH_C;
    param.thread = __VoiceLoop;
    param.priority = kVoiceThreadPriority;
    param.stacksize = kVoiceThreadStack;
    gVoiceMgr.miThid = iop::CreateThread(&param);
    if (gVoiceMgr.miThid <= 0) {
        gVoiceMgr.miThid = 0;
        PrintError("IOP ERROR! could not start voice thread\n");
        return 1;
    }
    // The semaphore exists before the thread first runs: the thread is of
    // lower priority than its creator.
    gVoiceMgr.miVoiceCmdSema = UtilCreateSema(1);
    if (gVoiceMgr.miVoiceCmdSema <= 0) {
        gVoiceMgr.miVoiceCmdSema = 0;
        PrintError("IOP ERROR! could not create semaphore\n");
        return 1;
    }
    iop::StartThread(gVoiceMgr.miThid, nullptr);
    return 0;
}

int32_t ShutdownVoiceSystem()
{
    int32_t result = 0;
    if (gVoiceMgr.miThid > 0) {
        if (iop::TerminateThread(gVoiceMgr.miThid) != iop::KE_OK) {
            PrintError("ERROR TERMINATING VOICE THREAD\n");
            result = 1;
        }
        if (iop::DeleteThread(gVoiceMgr.miThid) != iop::KE_OK) {
            PrintError("ERROR DELETING VOICE THREAD\n");
            result = 1;
        }
        gVoiceMgr.miThid = 0;
    }
    if (gVoiceMgr.miVoiceCmdSema > 0) {
        if (iop::DeleteSema(gVoiceMgr.miVoiceCmdSema) != iop::KE_OK) {
            PrintError("ERROR TERMINATING VOICE SEMA\n");
            result = 1;
        }
        gVoiceMgr.miVoiceCmdSema = 0;
    }
    if (giSwitchSema > 0) {
        if (iop::DeleteSema(giSwitchSema) != iop::KE_OK) {
            PrintError("ERROR DELETING SPU SWITCH SEMA\n");
            result = 1;
        }
        giSwitchSema = -1;
    }
    return result;
}

int32_t RPC_TransferVoiceCmdPacket(const VoicePacket& packet)
{
    __WaitSema(gVoiceMgr.miVoiceCmdSema);
    if (gVoiceMgr.mbDirty) {
        Trace(kDebugGeneral, "ProcessPacket in RPC THREAD\n");
        if (__ProcessCurrentPacket()) PrintError("__ProcessCurrentPacket FAILED!\n");
        gVoiceMgr.mbDirty = 0;
        CountPacket(gProcessPacketRPC);
    }
    std::memcpy(gVoiceMgr.mCurrentIopPacket, packet.entries, sizeof gVoiceMgr.mCurrentIopPacket);
    gVoiceMgr.mbDirty = 1;
    iop::SignalSema(gVoiceMgr.miVoiceCmdSema);
    return 0;
}

void __VoiceLoop(void*)
{
    for (;;) {
        __WaitSema(gVoiceMgr.miVoiceCmdSema);
        if (gVoiceMgr.mbDirty) {
            if (__ProcessCurrentPacket()) iop::Kprintf("IOP ERROR: __ProcessCurrentPacket FAILED!\n");
            CountPacket(gProcessPacketVXT);
        }
        if (__AdjustVoiceVolumes()) iop::Kprintf("IOP ERROR: __AdjustVoiceVolumes FAILED!\n");
        iop::SignalSema(gVoiceMgr.miVoiceCmdSema);
        iop::RotateThreadReadyQueue(0);
    }
}

int32_t __ProcessCurrentPacket()
{
    uint32_t keyOn[2] = {0, 0};
    uint32_t keyOff[2] = {0, 0};
    for (int32_t i = 0; i < int32_t(kVoicePacketEntries); ++i) {
        const VoiceCommand& entry = gVoiceMgr.mCurrentIopPacket[i];
        const int32_t voice = UtilGetVoiceFromIndex(i);
        const int32_t core = UtilGetCoreFromIndex(i);
        if (voice < 0 || core < 0) {
            PrintError("ERROR: IOP (Voice) __ProcessCurrentPacket() Invalid Voice\n");
            ClearPacket();
            return 1;
        }
        const uint32_t commands = entry.mulCommands;
        if (commands & kVoiceVolume) {
            gVoiceMgr.miTargetVolumes[i][0] = int32_t(VolumeLeft(entry.mulVollr));
            gVoiceMgr.miTargetVolumes[i][1] = int32_t(VolumeRight(entry.mulVollr));
            Trace(kDebugVoice, "VX: SET TARGET VOL: L:0x%08x R:0x%08x\n", uint32_t(gVoiceMgr.miTargetVolumes[i][0]),
                  uint32_t(gVoiceMgr.miTargetVolumes[i][1]));
        }
        if (commands & kVoicePitch) {
            if (entry.mulPitch < 0x4000) iop::sceSdSetParam(VoiceCode(i, iop::SD_VP_PITCH), uint16_t(entry.mulPitch));
            else PrintError("IOP (VX) ERROR: ulPitch: 0x%08x\n", entry.mulPitch);
        }
        if (commands & kVoiceSSA) {
            if (InSoundMemory(entry.mulSSA)) iop::sceSdSetAddr(VoiceCode(i, iop::SD_VA_SSA), entry.mulSSA);
            else PrintError("IOP (VX) ERROR: ulSSA: 0x%08x\n", entry.mulSSA);
        }
        if (commands & kVoiceLSAX) {
            if (InSoundMemory(entry.mulLSAX)) iop::sceSdSetAddr(VoiceCode(i, iop::SD_VA_LSAX), entry.mulLSAX);
            else PrintError("IOP (VX) ERROR: ulLSAX: 0x%08x\n", entry.mulLSAX);
        }
        if (commands & kVoiceNAX) {
            if (InSoundMemory(entry.mulNAX)) iop::sceSdSetAddr(VoiceCode(i, iop::SD_VA_NAX), entry.mulNAX);
            else PrintError("IOP (VX) ERROR: ulNAX: 0x%08x\n", entry.mulNAX);
        }
        if (commands & kVoiceKeyOn) {
            gVoiceMgr.miCurrentVolumes[i][0] = gVoiceMgr.miTargetVolumes[i][0];
            gVoiceMgr.miCurrentVolumes[i][1] = gVoiceMgr.miTargetVolumes[i][1];
            Trace(kDebugVoice, "IOP sceSd VOLLR (KON): 0x%08x, 0x%08x\n", uint32_t(gVoiceMgr.miCurrentVolumes[i][0]),
                  uint32_t(gVoiceMgr.miCurrentVolumes[i][1]));
            iop::sceSdSetParam(VoiceCode(i, iop::SD_VP_VOLL), uint16_t(gVoiceMgr.miCurrentVolumes[i][0]));
            iop::sceSdSetParam(VoiceCode(i, iop::SD_VP_VOLR), uint16_t(gVoiceMgr.miCurrentVolumes[i][1]));
            keyOn[core] |= 1u << voice;
        }
        if (commands & kVoiceKeyOff) keyOff[core] |= 1u << voice;
    }
    for (uint32_t core = 0; core < 2; ++core) {
        if (keyOn[core]) zovSdSetSwitch(iop::SD_S_KON, core, keyOn[core]);
        if (keyOff[core]) {
            Trace(kDebugGeneral, "KOFF: voices: 0x%08x  core: %d\n", keyOff[core], int(core));
            zovSdSetSwitch(iop::SD_S_KOFF, core, keyOff[core]);
        }
    }
    ClearPacket();
    return 0;
}

int32_t __AdjustVoiceVolumes()
{
    for (int32_t i = 0; i < int32_t(kVoicePacketEntries); ++i) {
        for (int32_t side = 0; side < 2; ++side) {
            const int32_t current = gVoiceMgr.miCurrentVolumes[i][side];
            const int32_t target = gVoiceMgr.miTargetVolumes[i][side];
            if (current < 0 || current > int32_t(kVolumeMax) || target < 0 || target > int32_t(kVolumeMax)) {
                PrintError("IOP ERROR:  Current Target Volumes out of range!\n");
                return 1;
            }
        }
        RampSide(i, 0);
        RampSide(i, 1);
    }
    return 0;
}

void ResetVoiceSystem()
{
    std::memset(&gVoiceMgr, 0, sizeof gVoiceMgr);
    gProcessPacketRPC = 0;
    gProcessPacketVXT = 0;
}

}  // namespace zovaudio
